#pragma once

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <utility>

// A CUPS option of a job as libcups takes it: name and value ("sides",
// "two-sided-long-edge").
using TJobOption = std::pair<QByteArray, QByteArray>;

// One CUPS queue as its scheduler describes it, over libcups: what a job on
// it may choose, the unprintable edges of its media, and handing a finished
// document to it. The description is read when the object is made; asking
// whether the queue still takes jobs and printing go to the scheduler again.
class TCupsQueue
{
public:
    struct TValue
    {
        QByteArray Value; // as a job option takes it
        QString Text;     // as the user reads it
    };
    struct TOption
    {
        QByteArray Name; // the job option ("sides")
        QString Text;    // its caption
        QList<TValue> Choices;
        QByteArray Default; // empty: the queue names none
    };

    // Nil when the scheduler lists no queue of that name (or cannot be
    // reached).
    static std::unique_ptr<TCupsQueue> Open(const QString &name);
    ~TCupsQueue();
    TCupsQueue(const TCupsQueue &) = delete;
    TCupsQueue &operator=(const TCupsQueue &) = delete;

    QString Name() const { return m_name; }
    // The paper sources, two-sided printing, print quality, colour mode and
    // resolution the queue reports, in that order; an option it reports no
    // choice for is left out. Paper sizes are the printer's papers
    // (PrintDevice::Papers), not one of these.
    const QList<TOption> &Options() const { return m_options; }
    const TOption *Option(const QByteArray &name) const;
    // The medium a job names for a paper of that size (millimetres,
    // portrait): the queue's own name for it, with its unprintable edges in
    // millimetres, or, for a size the queue does not list, a custom size
    // without edges. Empty for a size that is no paper.
    QByteArray Medium(const QSizeF &millimetres, QMarginsF &edges) const;
    // The largest paper of its own size the queue takes (millimetres,
    // portrait); empty when it reports no range of sizes.
    QSizeF LargestCustomPaper() const { return m_largestCustom; }
    // The scheduler still lists the queue; else why not.
    bool Listed(QString &why) const;
    // Hands the document in path to the queue: the job's number, or 0 with
    // the scheduler's reason in error.
    int PrintFile(const QString &path, const QString &title, const QList<TJobOption> &options, QString &error) const;

private:
    struct TData;
    explicit TCupsQueue(std::unique_ptr<TData> data);

    std::unique_ptr<TData> m_data;
    QString m_name;
    QList<TOption> m_options;
    QSizeF m_largestCustom;
};

// The scheduler this process talks to: "host:port", or empty for the one the
// machine is set up with. Qt's printer list asks through the same libcups,
// so it follows too.
void SetCupsServer(const QString &server);
