/*
 * Checks how the flat combo box, the font combo box and the flat edit lay themselves out, paint
 * themselves and filter keys. State is changed through setters, typed keys or events sent straight
 * to the widget, then read back from getters or from single pixels of a grabbed image. Expected
 * colours are mostly system colours converted to Qt ones. Steps within a test build on each other,
 * so their order matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include "platform/Color.h"
#include "platform/fonts/FontMapper.h"
#include "platform/fonts/FontNames.h"
#include "print/VorFlatCombo.h"
#include "print/VorFlatEdit.h"

namespace {
QColor Rgb(TColor color)
{
    return ToQColor(color);
}

// grab() paints the widget in its present state, so a shot has to be taken after the change it is
// meant to show.
QImage Shot(QWidget &widget)
{
    return widget.grab().toImage();
}

// sendEvent() delivers before it returns, so the hover state has already changed when the caller
// looks, and no real pointer has to move.
void Hover(QWidget &widget, bool in)
{
    if (in) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

// Only digits get through.
void DigitsOnly(QChar &key)
{
    // A null character tells the control to swallow the key: typing "a1b2" leaves "12".
    if (!key.isDigit())
        key = QChar();
}
} // namespace

TEST(FlatComboBox, EditAndButtonSitInsideAFrameThatTurnsSunkenWhenActive)
{
    TVorFlatComboBox box;
    box.addItems({QStringLiteral("10%"), QStringLiteral("50%"), QStringLiteral("100%")});
    EXPECT_EQ(box.width(), 100);
    EXPECT_EQ(box.GetButtonWidth(), 11);
    EXPECT_EQ(box.ItemHeight(), FontMapper::MetricsOf(box.font()).Height());
    box.resize(120, 22);
    box.show();
    QCoreApplication::processEvents();
    // The box is 120 x 22: 120 - 11 - 2 = 107 is the left edge, and 2 pixels above and below leave
    // a height of 18.
    EXPECT_EQ(box.ButtonRect(), QRect(107, 2, 11, 18));
    // The edit is 120 - 11 - 7 = 102 pixels wide and covers x 3 to 104, so it ends short of the
    // button at 107.
    EXPECT_EQ(box.lineEdit()->geometry(), QRect(3, 3, 120 - 11 - 7, 16));

    // The arrow: three lines narrowing downwards, its top-left at
    // (width - button width + button width / 2 - 4, (height - 4) / 2 + 1).
    const QPoint arrow(120 - 11 + 5 - 4, 10);
    // The first look expects IsActive() to be false, so focus left from show() must not linger.
    box.clearFocus();
    struct Look
    {
        const char *name;
        bool hot;
        QColor topLeft;
        QColor bottomRight;
        QColor buttonEdge; // flat: a window-coloured frame; raised: highlight
    };
    // The hot look comes last because the Hot() check after the loop relies on the pointer still
    // being inside.
    const Look looks[] = {{"flat", false, Rgb(clBtnFace), Rgb(clBtnFace), Rgb(clWindow)},
                          {"hot", true, Rgb(clBtnShadow), Rgb(clBtnHighlight), Rgb(clBtnHighlight)}};
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        Hover(box, look.hot);
        EXPECT_EQ(box.IsActive(), look.hot);
        const QImage image = Shot(box);
        EXPECT_EQ(image.pixelColor(0, 0), look.topLeft);
        EXPECT_EQ(image.pixelColor(119, 21), look.bottomRight);
        // The arrow starts at (110, 10). Its top line is black from end to end at x 110 and 114,
        // its tip is at (112, 12), and (110, 11) lies left of the shorter second line.
        EXPECT_EQ(image.pixelColor(arrow), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(arrow + QPoint(4, 0)), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(arrow + QPoint(2, 2)), QColor(Qt::black));
        EXPECT_NE(image.pixelColor(arrow + QPoint(0, 1)), QColor(Qt::black));
        EXPECT_EQ(image.pixelColor(box.ButtonRect().topLeft()), look.buttonEdge);
    }
    EXPECT_TRUE(box.Hot());
    Hover(box, false);
    EXPECT_FALSE(box.Hot());

    box.setEnabled(false);
    const QImage disabled = Shot(box);
    EXPECT_EQ(disabled.pixelColor(0, 0), Rgb(clBtnFace));
    // x = 2 lies just left of the edit, which starts at 3; this strip keeps the window colour even
    // when the box is disabled.
    EXPECT_EQ(disabled.pixelColor(2, 10), Rgb(clWindow));
    EXPECT_EQ(disabled.pixelColor(arrow), Rgb(clBtnShadow));
}

TEST(FlatComboBox, TheListIsAsWideAsTheBoxAndAsHighAsItsRows)
{
    TVorFlatComboBox box;
    box.resize(120, 22);
    box.show();
    struct Case
    {
        int items;
        int rows;
    };
    // An empty list still opens one row high, 3 items give 3 rows, and 30 items stop at the
    // drop-down count.
    for (const Case c : {Case{0, 1}, Case{3, 3}, Case{30, box.GetDropDownCount()}}) {
        SCOPED_TRACE(c.items);
        box.clear();
        for (int i = 0; i < c.items; ++i)
            box.addItem(QString::number(i));
        box.showPopup();
        QCoreApplication::processEvents();
        EXPECT_TRUE(box.DroppedDown());
        EXPECT_TRUE(box.IsActive());
        // The view sits inside the popup's own top-level window. That window is what gets
        // measured, hence the 4 pixels on top of the rows.
        const QWidget *list = box.view()->window();
        EXPECT_EQ(list->width(), 119);
        EXPECT_EQ(list->height(), box.ItemHeight() * c.rows + 4);
        // Pressed, the arrow moves one pixel right and down.
        const QPoint arrow(120 - 11 + 5 - 4 + 1, 11);
        EXPECT_EQ(Shot(box).pixelColor(arrow), QColor(Qt::black));
        box.hidePopup();
        EXPECT_FALSE(box.DroppedDown());
    }
}

TEST(FlatComboBox, ReadOnlyAndTheKeyFilter)
{
    TVorFlatComboBox box;
    box.OnKeyPress = DigitsOnly;
    // Keys sent to the box and keys sent to its inner line edit must both pass the filter: "12"
    // first, then "x3" adds the 3.
    QTest::keyClicks(&box, QStringLiteral("a1b2"));
    EXPECT_EQ(box.currentText(), QStringLiteral("12"));
    QTest::keyClicks(box.lineEdit(), QStringLiteral("x3"));
    EXPECT_EQ(box.currentText(), QStringLiteral("123"));
    box.SetReadOnly(true);
    EXPECT_TRUE(box.GetReadOnly());
    EXPECT_TRUE(box.lineEdit()->isReadOnly());
    QTest::keyClicks(&box, QStringLiteral("4"));
    EXPECT_EQ(box.currentText(), QStringLiteral("123"));
}

TEST(FlatFontComboBox, ListsEachFamilyOnceSortedWithTrueTypeMarks)
{
    TVorFlatFontComboBox box;
    EXPECT_EQ(box.width(), 150);
    EXPECT_EQ(box.GetDropDownCount(), 12);
    EXPECT_TRUE(box.lineEdit()->isReadOnly());
    // A row must hold the taller of the text and the glyph, the latter with one spare pixel.
    EXPECT_EQ(box.ItemHeight(), qMax(FontMapper::MetricsOf(box.font()).Height(), box.Glyph().height() + 1));
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    QStringList sorted = items;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(items, sorted);
    // removeDuplicates() returns how many entries it took out, so 0 means none; it works on a copy
    // and leaves items as it was.
    EXPECT_EQ(QStringList(items).removeDuplicates(), 0);
    // Families by the names fonts store: without fontconfig's foundry tag.
    for (const QString &family : QFontDatabase::families()) {
        EXPECT_TRUE(items.contains(FontNames::FamilyName(family), Qt::CaseInsensitive)) << family.toStdString();
        // Fails when a name is listed with its tag still on. For a family without a tag the second
        // half is false, so the check passes.
        EXPECT_FALSE(items.contains(family) && family != FontNames::FamilyName(family)) << family.toStdString();
    }
    EXPECT_TRUE(items.contains(QStringLiteral("宋体")));
    // This font may not be installed; findText() then gives -1 and the mark is not checked.
    const int noto = box.findText(QStringLiteral("Noto Sans CJK SC"));
    if (noto >= 0) {
        EXPECT_EQ(box.FontType(noto) & TRUETYPE_FONTTYPE, TRUETYPE_FONTTYPE);
    }
    EXPECT_EQ(box.FontType(box.findText(QStringLiteral("宋体"))) & TRUETYPE_FONTTYPE, TRUETYPE_FONTTYPE);
}

TEST(FlatFontComboBox, RebuildingKeepsAListedNameAndFiresNothing)
{
    TVorFlatFontComboBox box;
    int clicks = 0;
    box.OnClick = [&](TVorFlatFontComboBox *sender) {
        EXPECT_EQ(sender, &box);
        ++clicks;
    };
    QSignalSpy changes(&box, &QComboBox::currentTextChanged);
    box.SetFontName(QStringLiteral("宋体"));
    EXPECT_EQ(box.currentText(), QStringLiteral("宋体"));
    // Drops the signals SetFontName() may have sent, so that the count below belongs to the
    // rebuild alone.
    changes.clear();
    box.RebuildFontList();
    EXPECT_EQ(box.currentText(), QStringLiteral("宋体"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(clicks, 0);

    box.setEditText(QStringLiteral("No Such Face"));
    box.RebuildFontList();
    EXPECT_EQ(box.currentIndex(), 0) << "a name not listed gives the first item";
    // The lookup ignores case, and the box shows the spelling from the list.
    box.SetFontName(QStringLiteral("ARIAL"));
    EXPECT_EQ(box.currentText(), QStringLiteral("Arial"));
    // Emitting activated() stands in for a user's choice; it is the signal that leads to OnClick.
    Q_EMIT box.activated(box.currentIndex());
    EXPECT_EQ(clicks, 1);
}

TEST(FlatEdit, TextSitsThreePixelsInAndTheFrameFollowsFocusHoverAndEnabled)
{
    TVorFlatEdit edit;
    EXPECT_TRUE(edit.GetFlat());
    EXPECT_EQ(edit.height(), 19);
    EXPECT_EQ(edit.textMargins(), QMargins(3, 3, 3, 3));
    QFont font = edit.font();
    font.setPixelSize(20);
    edit.setFont(font);
    // The text margins of 3 above and 3 below make up the 6 added to the font's height.
    EXPECT_EQ(edit.height(), FontMapper::MetricsOf(edit.font()).Height() + 6);
    edit.resize(60, edit.height());
    edit.show();

    struct Look
    {
        const char *name;
        std::function<void()> make;
        QColor outer;
        QColor ring2;
    };
    // Each step starts from the state the last one left. The third takes the pointer out before
    // SetFlat(false), so its frame cannot come from hovering.
    const Look looks[] = {
        {"flat", [] {}, Rgb(clBtnFace), Rgb(clBtnFace)},
        {"hot", [&] { Hover(edit, true); }, Rgb(clBtnShadow), Rgb(clBtnFace)},
        {"not flat", [&] { Hover(edit, false), edit.SetFlat(false); }, Rgb(clBtnShadow), Rgb(clBtnFace)},
    };
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        look.make();
        const QImage image = Shot(edit);
        EXPECT_EQ(image.pixelColor(0, 0), look.outer);
        EXPECT_EQ(image.pixelColor(1, 1), look.ring2);
        EXPECT_EQ(image.pixelColor(2, 2), Rgb(clWindow)) << "the window-colour ring next to the text";
    }
    // Taken while the edit is not flat and not hovered. At 60 pixels wide, x 59 is the outer ring
    // and x 58 the one inside it.
    const QImage active = Shot(edit);
    EXPECT_EQ(active.pixelColor(59, edit.height() - 1), Rgb(clBtnHighlight));
    EXPECT_EQ(active.pixelColor(58, edit.height() - 2), Rgb(cl3DLight));

    edit.setEnabled(false);
    EXPECT_EQ(edit.palette().color(QPalette::Base), Rgb(clBtnFace));
    edit.setEnabled(true);
    EXPECT_EQ(edit.palette().color(QPalette::Base), Rgb(clWindow));

    edit.OnKeyPress = DigitsOnly;
    int exits = 0;
    edit.OnExit = [&] { ++exits; };
    QTest::keyClicks(&edit, QStringLiteral("x7y"));
    EXPECT_EQ(edit.text(), QStringLiteral("7"));
    // The event is sent by hand, so OnExit runs once whether or not the window really had the
    // focus.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(exits, 1);
}
