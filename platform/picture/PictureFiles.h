#pragma once

#include <QString>

#include <span>

#include "platform/picture/Picture.h"

// The picture files Picture::LoadFromFile reads, kind by kind, in the order
// the file choosers offer them. PNG files are read for their pixels and kept
// as bitmaps of them, the form in which templates keep such a picture (a
// template holds bitmaps, JPEG, GIF, icons and metafiles only).
struct TPictureFileKind
{
    Picture::Kind Kind;      // what the picture is once read
    bool KeptAsRead;         // the file's own bytes are kept (else its pixels, as a bitmap)
    const char *Description; // the chooser's entry: "Bitmaps"
    const char *Patterns;    // "*.jpg *.jpeg"
    const char *Extension;   // a name without one takes it: "bmp"
    const char16_t *Name;    // for messages: u"位图"
};

std::span<const TPictureFileKind> PictureFileKinds();

// The file chooser's filter: for any picture (Kind::None) "All (...)" with
// every pattern first, then each kind's own entry; for one kind that kind's
// entry alone ("Bitmaps (*.bmp)"), empty for a kind no file is read as.
QString PictureFileFilter(Picture::Kind kind = Picture::Kind::None);
