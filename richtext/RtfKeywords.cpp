/*
 * Turns the name of an RTF control word into a TKeyword by way of one hash table. KeywordOf is the
 * way in, and names match exactly, case included. The reader asks when a group opens, to choose
 * its destination or skip it, and again for the words inside. Words that it treats alike share a
 * keyword, so a new synonym needs just its name here, while a new keyword also needs handling in
 * the reader.
 */
#include "richtext/RtfKeywords_p.h"

#include <QByteArray>
#include <QHash>

namespace {

const QHash<QByteArray, TKeyword> &Keywords()
{
    // Built on the first call and only read afterwards; C++ guarantees that concurrent first calls
    // still build it once.
    static const QHash<QByteArray, TKeyword> table = [] {
        QHash<QByteArray, TKeyword> t;
        // Inserting a name again replaces its keyword without notice, so a name belongs in one
        // list only.
        auto add = [&](std::initializer_list<const char *> names, TKeyword keyword) {
            for (const char *name : names)
                t.insert(QByteArray(name), keyword);
        };
        // The reader acts on ansicpg, deff and uc before it looks at the destination, so they
        // count inside table groups as well.
        add({"ansicpg"}, TKeyword::Ansicpg);
        add({"deff"}, TKeyword::Deff);
        add({"uc"}, TKeyword::Uc);
        add({"u"}, TKeyword::U);
        // An entry here does not suffice for a destination that comes with \*: unless OpenGroup
        // also counts it as known, the starred group is skipped whole.
        add({"fonttbl"}, TKeyword::Fonttbl);
        add({"colortbl"}, TKeyword::Colortbl);
        add({"listtable"}, TKeyword::Listtable);
        add({"listoverridetable"}, TKeyword::Listoverridetable);
        add({"pn"}, TKeyword::Pn);
        // Destinations whose content is no text of the document.
        add({"stylesheet",   "info",      "header",
             "headerl",      "headerr",   "headerf",
             "footer",       "footerl",   "footerr",
             "footerf",      "footnote",  "annotation",
             "atnid",        "atnauthor",
             "pntext",       "listtext",  "listname",
             "levelnumbers", "xe",        "tc",
             "txe",          "rxe",       "bkmkstart",
             "bkmkend",      "revtbl",    "rsidtbl",
             "filetbl",      "themedata", "colorschememapping",
             "latentstyles", "datastore", "xmlnstbl",
             "generator",    "mmathPr",   "pgdsctbl",
             "fchars",       "lchars",    "template",
             "doccomm",      "userprops", "docvar",
             "ftnsep",       "ftnsepc",   "aftnsep",
             "aftnsepc",     "ftncn",     "aftncn",
             "falt",         "panose",    "lfolevel",
             "listpicture"},
            TKeyword::Skip);
        // Embedded objects and pictures: kept as they are.
        add({"object", "objdata", "pict", "shppict"}, TKeyword::Opaque);
        // Apart from Opaque, because this group may join the picture object before it instead of
        // becoming an object of its own.
        add({"nonshppict"}, TKeyword::Nonshppict);
        // The group stays ordinary text; the reader marks it so that the fldinst group inside can
        // give the field's result its link.
        add({"field"}, TKeyword::Field);
        add({"fldinst"}, TKeyword::Fldinst);
        add({"f"}, TKeyword::F);
        add({"fcharset"}, TKeyword::Fcharset);
        add({"fprq"}, TKeyword::Fprq);
        add({"red"}, TKeyword::Red);
        add({"green"}, TKeyword::Green);
        add({"blue"}, TKeyword::Blue);
        add({"plain"}, TKeyword::Plain);
        add({"b"}, TKeyword::B);
        add({"i"}, TKeyword::I);
        add({"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd", "ulthdash",
             "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"},
            TKeyword::Ul);
        add({"ulnone"}, TKeyword::Ulnone);
        add({"strike", "striked"}, TKeyword::Strike);
        add({"fs"}, TKeyword::Fs);
        add({"super"}, TKeyword::Super);
        add({"sub"}, TKeyword::Sub);
        add({"nosupersub"}, TKeyword::Nosupersub);
        add({"up"}, TKeyword::Up);
        add({"dn"}, TKeyword::Dn);
        add({"loch"}, TKeyword::Loch);
        add({"hich"}, TKeyword::Hich);
        add({"dbch"}, TKeyword::Dbch);
        add({"rtlch"}, TKeyword::Rtlch);
        add({"ltrch"}, TKeyword::Ltrch);
        // The four associated words take effect only after \dbch and outside \rtlch.
        add({"af"}, TKeyword::Af);
        add({"afs"}, TKeyword::Afs);
        add({"ab"}, TKeyword::Ab);
        add({"ai"}, TKeyword::Ai);
        add({"cf"}, TKeyword::Cf);
        // All three set the one background colour index, so the last one read wins.
        add({"highlight", "cb", "chcbpat"}, TKeyword::Highlight);
        add({"protect"}, TKeyword::Protect);
        add({"pard"}, TKeyword::Pard);
        add({"ql"}, TKeyword::Ql);
        add({"qr"}, TKeyword::Qr);
        add({"qc"}, TKeyword::Qc);
        add({"qj", "qd"}, TKeyword::Qj);
        add({"li", "lin"}, TKeyword::Li);
        add({"ri", "rin"}, TKeyword::Ri);
        add({"fi"}, TKeyword::Fi);
        add({"sb"}, TKeyword::Sb);
        add({"sa"}, TKeyword::Sa);
        add({"sl"}, TKeyword::Sl);
        add({"slmult"}, TKeyword::Slmult);
        // A \tb stop becomes an ordinary tab of the pending type, left unless \tqr, \tqc or \tqdec
        // came before it.
        add({"tx", "tb"}, TKeyword::Tx);
        add({"tqr"}, TKeyword::Tqr);
        add({"tqc"}, TKeyword::Tqc);
        add({"tqdec"}, TKeyword::Tqdec);
        add({"ls"}, TKeyword::Ls);
        add({"ilvl"}, TKeyword::Ilvl);
        add({"pnlvlblt"}, TKeyword::Pnlvlblt);
        // This sets Arabic numbers only where no number style is set yet: \pnucrm before
        // \pnlvlbody stays Roman.
        add({"pnlvlbody", "pnlvl"}, TKeyword::Pnlvlbody);
        add({"pnlvlcont"}, TKeyword::Pnlvlcont);
        add({"pndec"}, TKeyword::Pndec);
        add({"pnucltr"}, TKeyword::Pnucltr);
        add({"pnlcltr"}, TKeyword::Pnlcltr);
        add({"pnucrm"}, TKeyword::Pnucrm);
        add({"pnlcrm"}, TKeyword::Pnlcrm);
        add({"pnstart"}, TKeyword::Pnstart);
        // The texts before and after a \pn number, and a list level's text:
        // destinations of their own, read where they belong and skipped
        // anywhere else.
        add({"pntxtb"}, TKeyword::Pntxtb);
        add({"pntxta"}, TKeyword::Pntxta);
        add({"leveltext"}, TKeyword::Leveltext);
        add({"list"}, TKeyword::List);
        add({"listlevel"}, TKeyword::Listlevel);
        add({"levelnfc", "levelnfcn"}, TKeyword::Levelnfc);
        add({"levelstartat"}, TKeyword::Levelstartat);
        add({"listid"}, TKeyword::Listid);
        add({"listoverride"}, TKeyword::Listoverride);
        // Sections, pages and table rows all end as paragraphs. With \cell as a tab, "a\cell
        // b\cell\row" reads as one paragraph of a, tab, b, tab.
        add({"par", "sect", "page", "row"}, TKeyword::Par);
        add({"line"}, TKeyword::Line);
        add({"tab"}, TKeyword::Tab);
        add({"cell", "nestcell"}, TKeyword::Cell);
        add({"emdash"}, TKeyword::Emdash);
        add({"endash"}, TKeyword::Endash);
        add({"bullet"}, TKeyword::Bullet);
        add({"lquote"}, TKeyword::Lquote);
        add({"rquote"}, TKeyword::Rquote);
        add({"ldblquote"}, TKeyword::Ldblquote);
        add({"rdblquote"}, TKeyword::Rdblquote);
        add({"emspace"}, TKeyword::Emspace);
        add({"enspace"}, TKeyword::Enspace);
        add({"qmspace"}, TKeyword::Qmspace);
        return t;
    }();
    return table;
}

} // namespace

TKeyword KeywordOf(QByteArrayView name)
{
    // The key borrows the view's bytes without a copy, which is enough as it lives just for this
    // lookup. value() adds no entry for a name it does not find.
    return Keywords().value(QByteArray::fromRawData(name.data(), name.size()), TKeyword::Unknown);
}
