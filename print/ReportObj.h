#pragma once

#include <QString>

#include "model/CellRec.h"
#include "platform/Color.h"
#include "platform/fonts/FontData.h"

class ByteStream;

// The page-parameter objects of the print component: the margins and the
// five page sections (report title, page header, page footer, footer,
// summary). Each section writes and reads its own record inside the "PrnD"
// block; writers always write wide strings, readers read texts by the format
// version of the template (below 9: ANSI bytes).
//
// Setting a value marks the owner's pages dirty through Changed.

struct TPageMargins
{
    int Left = 15; // millimetres
    int Top = 15;
    int Right = 15;
    int Bottom = 15;

    bool operator==(const TPageMargins &) const = default;
};

// A section's font and background. Fonts start as "Arial" 8 points.
class TSectionParams
{
public:
    TSectionParams();
    virtual ~TSectionParams() = default;

    FontData Font;
    TColor Color = clWhite;

    virtual void SaveToStream(ByteStream &stream) const;
    // False when the record ran past the end of the block; what was read
    // stays applied.
    virtual bool LoadFromStream(ByteStream &stream, int formatVersion);

protected:
    static FontData DefaultFont();
};

class TTitleParams : public TSectionParams
{
public:
    TAlignment Align = taCenter; // 0 left, 1 right, 2 centre
    QString Text;

    void SaveToStream(ByteStream &stream) const override;
    bool LoadFromStream(ByteStream &stream, int formatVersion) override;
};

class TPageHeaderParams : public TTitleParams
{
public:
    TPageHeaderParams();

    QString LeftText;
    QString MiddleText;
    QString RightText;
    FontData DetailFont; // of the three detail texts; Font is the main line's

    void SaveToStream(ByteStream &stream) const override;
    bool LoadFromStream(ByteStream &stream, int formatVersion) override;
};

class TFooterParams : public TSectionParams
{
public:
    QString LeftText;
    QString MiddleText;
    QString RightText;

    bool Empty() const { return LeftText.isEmpty() && MiddleText.isEmpty() && RightText.isEmpty(); }
    void SaveToStream(ByteStream &stream) const override;
    bool LoadFromStream(ByteStream &stream, int formatVersion) override;
};
