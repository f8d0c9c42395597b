// The main of every fuzz target. Built with libFuzzer (VOR_FUZZ_DRIVER), it
// hands over to libFuzzer's driver; in the normal build it replays: each
// file named, and every file inside each folder named, goes once through the
// target's entry point, so that the targets keep building and the inputs
// that once found a fault keep passing.
//
// The application object lives on this stack: it is destroyed before the
// program's static objects (Qt's own among them), which a static one would
// outlive.

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/picture/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

#ifdef VOR_FUZZ_DRIVER
extern "C" int LLVMFuzzerRunDriver(int *argc, char ***argv, int (*callback)(const uint8_t *, size_t));
#endif

namespace {

#ifndef VOR_FUZZ_DRIVER
// The files to replay in a stable order; false when a name is neither a
// file nor a folder.
bool CollectInputs(const QStringList &names, QStringList &files)
{
    for (const QString &name : names) {
        const QFileInfo info(name);
        if (info.isFile()) {
            files << info.filePath();
        } else if (info.isDir()) {
            QStringList inside;
            QDirIterator it(name, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext())
                inside << it.next();
            inside.sort();
            files << inside;
        } else {
            std::fprintf(stderr, "no such file or folder: %s\n", qPrintable(name));
            return false;
        }
    }
    return true;
}

int Replay(const QStringList &names)
{
    QStringList files;
    if (!CollectInputs(names, files))
        return 2;
    if (files.isEmpty()) {
        std::fprintf(stderr, "nothing to replay\n");
        return 2;
    }
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 2;
        }
        const QByteArray bytes = file.readAll();
        // A buffer of exactly the input's size, as libFuzzer hands it over,
        // so that the address checker sees a read past its end.
        const auto data = std::make_unique<uint8_t[]>(size_t(bytes.size()) + (bytes.isEmpty() ? 1 : 0));
        std::memcpy(data.get(), bytes.constData(), size_t(bytes.size()));
        std::fprintf(stderr, "%s\n", qPrintable(path));
        LLVMFuzzerTestOneInput(data.get(), size_t(bytes.size()));
    }
    std::printf("%lld inputs replayed\n", static_cast<long long>(files.size()));
    return 0;
}
#endif

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's limit on image readers, as its start sets it.
    Picture::SetDecoderLimit();
#ifdef VOR_FUZZ_DRIVER
    // The driver calls LLVMFuzzerInitialize itself.
    return LLVMFuzzerRunDriver(&argc, &argv, LLVMFuzzerTestOneInput);
#else
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE|FOLDER...\n", argv[0]);
        return 2;
    }
    QStringList names;
    for (int i = 1; i < argc; ++i)
        names << QString::fromLocal8Bit(argv[i]);
    return Replay(names);
#endif
}
