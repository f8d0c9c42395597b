#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Font type bits, kept as each offered face's type.
constexpr int TRUETYPE_FONTTYPE = 0x0004;

// The face names that every font chooser of the program offers (the tool
// bar's and the wizard's font boxes, the font dialog, the cell-format
// dialog's font page), so that each shows and gives back the names templates
// carry, never the family this machine draws them with.
namespace FontNames {

struct Face
{
    QString Name;
    int FontType = 0; // TRUETYPE_FONTTYPE for a scalable face
};

// Faces that templates carry from the machines they were made on; this
// machine draws them through stand-in families (FontMapper).
const QStringList &TemplateFaces();

// This machine's families and the template faces, each once (compared
// without regard to case), sorted without regard to case. The type of a
// template face is that of the family that draws it.
QList<Face> Offered();

// A family as a font stores it: fontconfig's foundry tag ("C059 [urw]") is
// no part of the name.
QString FamilyName(const QString &family);

} // namespace FontNames
