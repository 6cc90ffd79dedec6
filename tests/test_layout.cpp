// Every text of the three windows shows whole on the real X platform with real fonts. Each window
// is opened at its own size under a virtual display, once with the design face and once on a
// system that lacks it, and every visible text is measured in its widget's own font against the
// room the widget has there. Also: message boxes come up centred on the screen, the about box and
// the results window on their owner; the status panel shows names as text, never as markup.
//
// The measuring (the suites ending in OnX) runs in a child process of this test program on the X
// display that Layout and Placement start; run directly under another platform, it skips.

#include "about/FormAbout.h"
#include "platform/DesignLook.h"
#include "platform/QtDialogs.h"
#include "platform/Text.h"
#include "results/FormResults.h"
#include "tests/support/Fixture.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/Wait.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int ChildTimeoutMs = 120000;
constexpr int CentreTolerance = 3; // pixels
const QString DesignFace = QStringLiteral("Liberation Sans");
const QString DesignFixedFace = QStringLiteral("Liberation Mono");
// The status panel of the design spans the bar (client width 526) less its size grip and borders.
constexpr int DesignStatusRoom = 500;

// Labels that the designs let wrap; every other label holds each of its lines on one line.
const std::set<QString> WrapsByDesign = {"ProductName", "lblComments", "lblDisclaimer"};

bool OnX()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// ---- Measuring -------------------------------------------------------------------------------

// A widget's rectangle `r` (its own coordinates) in the coordinates of its window.
QRect OnWindow(const QWidget* w, const QRect& r)
{
    return QRect(w->mapTo(w->window(), r.topLeft()), r.size());
}

// The part of a widget that can show: its rectangle cut by every ancestor's.
QRect Unclipped(const QWidget* w)
{
    QRect r = OnWindow(w, w->rect());
    for (const QWidget* p = w; !p->isWindow();) {
        p = p->parentWidget();
        r &= OnWindow(p, p->rect());
    }
    return r;
}

QString NameOf(const QWidget* w)
{
    QString name = w->objectName();
    for (const QWidget* p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            name = QString::fromLatin1(w->metaObject()->className()) + " in " + p->objectName();
    return name;
}

std::string Describe(const QRect& r)
{
    std::ostringstream out;
    out << r.width() << "x" << r.height() << "@" << r.x() << "," << r.y();
    return out.str();
}

// What one window shows: the faults found, and where each text's ink lies for the overlap check.
struct Walk {
    std::vector<std::string> Faults;
    struct Ink {
        const QWidget* Widget;
        QRect Rect; // window coordinates
        bool Text;
    };
    std::vector<Ink> Inks;

    // The window's face, in which every text is drawn (bold where the design says so).
    QFontInfo Face{QFont()};

    void Fault(const QWidget* w, const QString& text, const std::string& what)
    {
        Faults.push_back(NameOf(w).toStdString() + " \"" + text.toStdString() + "\": " + what);
    }

    // A text needs `need` (aligned in its room as it is drawn) inside `room`, both in the widget's
    // coordinates; and all of it must lie where the widget can show.
    void Fits(const QWidget* w, const QString& text, const QRect& need, const QRect& room)
    {
        const QFontInfo face(w->font());
        if (face.family() != Face.family() || face.pixelSize() != Face.pixelSize())
            Fault(w, text,
                  "drawn in " + face.family().toStdString() + " " + std::to_string(face.pixelSize()) + " px, not the "
                      + "window's " + Face.family().toStdString() + " " + std::to_string(Face.pixelSize()) + " px");
        if (need.width() > room.width() || need.height() > room.height())
            Fault(w, text,
                  "needs " + std::to_string(need.width()) + "x" + std::to_string(need.height()) + ", has "
                      + std::to_string(room.width()) + "x" + std::to_string(room.height()));
        const QRect shown = OnWindow(w, need);
        if (!Unclipped(w).contains(shown))
            Fault(w, text, "cut by its parent: text at " + Describe(shown) + ", showing " + Describe(Unclipped(w)));
    }

    void Label(const QLabel* label)
    {
        if (label->text().isEmpty()) {
            if (!label->pixmap().isNull())
                Inks.push_back({label, OnWindow(label, label->contentsRect()), false});
            return;
        }
        QRect room = label->contentsRect();
        const int m = label->margin();
        room.adjust(m, m, -m, -m);
        int flags = int(label->alignment());
        if (label->wordWrap() && WrapsByDesign.count(label->objectName()))
            flags |= Qt::TextWordWrap;
        const QRect need = label->fontMetrics().boundingRect(room, flags, label->text());
        Fits(label, label->text(), need, room);
        Inks.push_back({label, OnWindow(label, need), true});
    }

    void Button(const QPushButton* button)
    {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The caption and its glyph side by side, centred, as the button draws them.
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        const int glyph = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        const QSize label(text.width() + glyph, std::max(text.height(), glyph ? button->iconSize().height() : 0));
        Fits(button, button->text(), QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, label, room), room);
        Inks.push_back({button, OnWindow(button, button->rect()), false});
    }

    void Tabs(const QTabBar* bar, const QWidget* corner)
    {
        for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
            if (arrow->isVisible())
                Fault(bar, arrow->objectName(), "scroll arrows shown");
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i))
                continue;
            QStyleOptionTab option;
            option.initFrom(bar);
            option.rect = bar->tabRect(i);
            option.text = bar->tabText(i);
            option.shape = bar->shape();
            const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
            const QSize text = bar->fontMetrics().size(Qt::TextShowMnemonic, bar->tabText(i));
            const QRect need = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, text, room);
            Fits(bar, bar->tabText(i), need, room);
            if (!bar->rect().contains(bar->tabRect(i)))
                Fault(bar, bar->tabText(i), "tab outside the tab row " + Describe(bar->tabRect(i)));
            if (corner && corner->isVisible() && OnWindow(bar, bar->tabRect(i)).intersects(Unclipped(corner)))
                Fault(bar, bar->tabText(i), "tab under " + NameOf(corner).toStdString());
        }
    }

    void Menus(const QMenuBar* bar)
    {
        for (const QToolButton* more : bar->findChildren<QToolButton*>())
            if (more->isVisible())
                Fault(bar, "»", "menu titles do not fit, the extension is shown");
        for (QAction* menu : bar->actions()) {
            if (!menu->isVisible() || menu->isSeparator())
                continue;
            const QRect room = bar->actionGeometry(menu);
            if (room.isEmpty()) {
                Fault(bar, menu->text(), "menu title not shown");
                continue;
            }
            const QSize text = bar->fontMetrics().size(Qt::TextShowMnemonic, menu->text());
            Fits(bar, menu->text(), QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, text, room), room);
        }
    }

    void Header(const QHeaderView* header)
    {
        const QAbstractItemModel* model = header->model();
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const int mark = header->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, header);
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            const QRect section(header->sectionViewportPosition(i), 0, header->sectionSize(i), header->height());
            const QRect room = section.intersected(header->viewport()->rect());
            if (room.isEmpty())
                continue; // scrolled out of view
            const QString text = model->headerData(i, header->orientation()).toString();
            const bool hasMark = !model->headerData(i, header->orientation(), Qt::DecorationRole).isNull();
            const QSize size = header->fontMetrics().size(0, text);
            const QSize need(size.width() + 2 * margin + (hasMark ? mark + margin : 0), size.height());
            const QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignLeft | Qt::AlignVCenter, need, section);
            if (need.width() > room.width())
                Fault(header, text,
                      "column caption needs " + std::to_string(need.width()) + ", has " + std::to_string(room.width()));
            if (!Unclipped(header->viewport()).contains(OnWindow(header->viewport(), placed.intersected(room))))
                Fault(header, text, "column caption cut by its parent");
        }
    }

    void Combo(const QComboBox* combo)
    {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.currentText = combo->currentText();
        const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                                          combo);
        const QSize text = combo->fontMetrics().size(0, combo->currentText());
        Fits(combo, combo->currentText(),
             QStyle::alignedRect(Qt::LeftToRight, Qt::AlignLeft | Qt::AlignVCenter, text, room), room);
    }

    // Every visible text of the window; then no text's ink may lie on a sibling's.
    void Window(QWidget& window, const QWidget* corner = nullptr)
    {
        Face = QFontInfo(window.font());
        for (const QWidget* w : window.findChildren<QWidget*>()) {
            if (!w->isVisible() || w->window() != &window)
                continue;
            if (auto* label = qobject_cast<const QLabel*>(w))
                Label(label);
            else if (auto* button = qobject_cast<const QPushButton*>(w))
                Button(button);
            else if (auto* tabs = qobject_cast<const QTabBar*>(w))
                Tabs(tabs, corner);
            else if (auto* menus = qobject_cast<const QMenuBar*>(w))
                Menus(menus);
            else if (auto* header = qobject_cast<const QHeaderView*>(w))
                Header(header);
            else if (auto* combo = qobject_cast<const QComboBox*>(w))
                Combo(combo);
        }
        for (const Ink& a : Inks)
            for (const Ink& b : Inks)
                if (a.Text && a.Widget != b.Widget && a.Widget->parentWidget() == b.Widget->parentWidget()
                    && a.Rect.intersects(b.Rect))
                    Faults.push_back(NameOf(a.Widget).toStdString() + " overlaps " + NameOf(b.Widget).toStdString());
        Inks.clear();
    }
};

std::string Listed(const std::vector<std::string>& faults)
{
    std::string text;
    for (const std::string& f : faults)
        text += "\n  " + f;
    return text;
}

bool Shown(QWidget& window)
{
    window.show();
    return WaitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// ---- The windows -----------------------------------------------------------------------------

// The design faces; the desktop's sans serif on a system without them; and a wider desktop face
// (a fixed-pitch one), for which controls and windows must grow.
enum class Face { Design, Fallback, Wide };

struct WindowCase {
    const char* Name;
    Face Faces;
    void (*Open)(const WindowCase&);
};

// The faces a window's texts are drawn in: the design faces, or the desktop's when they are missing.
void ExpectFaces(const WindowCase& c, const QWidget& window, const QWidget* fixed)
{
    const QFontInfo face(window.font());
    EXPECT_EQ(face.pixelSize(), 11);
    if (c.Faces == Face::Design) {
        EXPECT_EQ(face.family().toStdString(), DesignFace.toStdString())
            << "the design face is missing (Debian package fonts-liberation2)";
    } else {
        EXPECT_NE(face.family().toStdString(), DesignFace.toStdString());
        EXPECT_EQ(face.family().toStdString(),
                  QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family().toStdString());
    }
    if (!fixed)
        return;
    const QFontInfo fixedFace(fixed->font());
    EXPECT_EQ(fixedFace.pixelSize(), 13);
    EXPECT_TRUE(fixedFace.fixedPitch()) << fixedFace.family().toStdString();
    if (c.Faces == Face::Design) {
        EXPECT_EQ(fixedFace.family().toStdString(), DesignFixedFace.toStdString());
    }
}

void OpenMain(const WindowCase& c)
{
    GameFixture fx;
    fx.Write("Game/Cache/Cache.ini", "[Cache]\n");
    auto form = fx.QuietForm();
    ASSERT_TRUE(Shown(*form));
    if (c.Faces == Face::Design) {
        EXPECT_EQ(form->size(), QSize(534, 412));
    } else {
        EXPECT_GE(form->width(), 534);
        EXPECT_GE(form->height(), 412);
    }
    // The size it opens with is the smallest it may take.
    EXPECT_EQ(form->minimumSize(), form->size());
    ExpectFaces(c, *form, form->ListBoxCache);
    EXPECT_TRUE(form->ButtonExtract->font().bold());
    EXPECT_EQ(QFontInfo(form->ButtonExtract->font()).family(), QFontInfo(form->font()).family());

    // A status line as long as the design's panel holds.
    QString status = QStringLiteral("Cache List refreshed 12/31/2024 11:59:59 pm - (/home/player/Games/Grimmerdeep/"
                                    "Cache/Cache.ini) and some more words to fill the whole status panel's room");
    const QFontMetrics statusMetrics = form->StatusPanel->fontMetrics();
    while (statusMetrics.horizontalAdvance(status) > DesignStatusRoom)
        status.chop(1);
    form->SetStatusText(status.toStdString());
    Settle();

    Walk walk;
    walk.Window(*form, form->cmbMod);
    EXPECT_TRUE(walk.Faults.empty()) << "cache tab at " << form->width() << "x" << form->height()
                                     << Listed(walk.Faults);

    form->PageControl1->setCurrentWidget(form->TabSheetMaps);
    ASSERT_TRUE(WaitFor([&] { return form->ListViewMaps->isVisible() && form->ButtonCompress->isVisible(); }));
    Settle();
    walk.Faults.clear();
    walk.Window(*form, form->cmbMod);
    EXPECT_TRUE(walk.Faults.empty()) << "content tab at " << form->width() << "x" << form->height()
                                     << Listed(walk.Faults);
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
}

void OpenResults(const WindowCase& c)
{
    ScriptedDialogs dialogs;
    TApplication application(dialogs);
    TFormResults form(nullptr, application, dialogs);
    form.SetLines({"Validating the cache", "Removed index line of a missing file: CTF-Saltmarsh.rom"});
    ASSERT_TRUE(Shown(form));
    EXPECT_EQ(form.size(), QSize(366, 372));
    ExpectFaces(c, form, nullptr);
    Walk walk;
    walk.Window(form);
    EXPECT_TRUE(walk.Faults.empty()) << form.width() << "x" << form.height() << Listed(walk.Faults);
}

void OpenAbout(const WindowCase& c)
{
    // The built program, whose version and date the box shows, on this system.
    GameFixture fx;
    TPlatformServices services = fx.Services();
    ScriptedDialogs dialogs;
    TApplication application(dialogs);
    QWidget mainWindow;
    mainWindow.setWindowTitle("Grimmerdeep Retail Quarnel");
    TFormAbout box(&mainWindow, mainWindow, GDQ_PROGRAM_PATH, *services.OsInfo, application);
    ASSERT_TRUE(StartsWith(box.lblVersion->text().toStdString(), "Version 2.1.0 Build 67    "));
    ASSERT_TRUE(Shown(box));
    EXPECT_GE(box.width(), 326);
    EXPECT_GE(box.height(), 219);
    EXPECT_EQ(box.minimumSize(), box.maximumSize()) << "the border is fixed";
    ExpectFaces(c, box, nullptr);
    Walk walk;
    walk.Window(box);
    EXPECT_TRUE(walk.Faults.empty()) << box.width() << "x" << box.height() << Listed(walk.Faults);
    EXPECT_TRUE(dialogs.Shown.empty());
}

const WindowCase Windows[] = {
    {"main", Face::Design, OpenMain},
    {"results", Face::Design, OpenResults},
    {"about", Face::Design, OpenAbout},
    {"main_fallback", Face::Fallback, OpenMain},
    {"results_fallback", Face::Fallback, OpenResults},
    {"about_fallback", Face::Fallback, OpenAbout},
    {"main_wide", Face::Wide, OpenMain},
    {"results_wide", Face::Wide, OpenResults},
    {"about_wide", Face::Wide, OpenAbout},
};

void PrintTo(const WindowCase& c, std::ostream* out)
{
    *out << c.Name;
}

// ---- On the display (the child process) --------------------------------------------------------

class LayoutOnX : public ::testing::TestWithParam<WindowCase> {};

TEST_P(LayoutOnX, EveryTextShowsWhole)
{
    if (!OnX())
        GTEST_SKIP() << "measures on the X display that Layout and Placement start";
    GetParam().Open(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Windows, LayoutOnX, ::testing::ValuesIn(Windows), NamedByName());

// Where a window comes up: its centre on the centre of the screen or of its owner.
struct PlaceCase {
    const char* Name;
    // Brings the window up modally; `check` runs inside its loop and gets the window and the
    // rectangle it must be centred on.
    void (*Run)(const std::function<void(QWidget&, QRect)>& check);
};

QRect ScreenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

void WhenShown(const std::function<void(QWidget&, QRect)>& check, const std::function<QRect()>& area,
               const std::function<bool(QWidget*)>& ready = {})
{
    WhenModal(
        [check, area](QWidget* modal) {
            WaitFor([&] { return modal->windowHandle() && modal->windowHandle()->isExposed(); });
            Settle();
            check(*modal, area());
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Accepted);
        },
        ready);
}

void PlaceNotice(const std::function<void(QWidget&, QRect)>& check)
{
    QtDialogs dialogs;
    dialogs.SetApplicationTitle("Grimmerdeep Retail Quarnel");
    WhenShown(check, ScreenArea);
    dialogs.ShowMessage("Thank you for updating. This program is free, and a donation keeps it going: the donation "
                        "page opens in your browser now.");
}

void PlaceQuestion(const std::function<void(QWidget&, QRect)>& check)
{
    QtDialogs dialogs;
    WhenShown(check, ScreenArea);
    dialogs.MessageDlg("A file named \"DM-Cragspire.rom\" exists already in Maps. Overwrite it?",
                       TMsgDlgType::mtConfirmation, mbYesNoAll);
}

void PlaceErrorReport(const std::function<void(QWidget&, QRect)>& check)
{
    QtDialogs dialogs;
    dialogs.SetApplicationTitle("Grimmerdeep Retail Quarnel");
    WhenShown(check, ScreenArea);
    dialogs.ShowErrorReport("Could not connect to www.orvandel.example: Connection refused.");
}

void PlaceAbout(const std::function<void(QWidget&, QRect)>& check)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    ASSERT_TRUE(Shown(*form));
    form->move(ScreenArea().topLeft() + QPoint(40, 30)); // away from the screen's centre
    ASSERT_TRUE(WaitFor([&] { return form->pos() == ScreenArea().topLeft() + QPoint(40, 30); }));
    QWidget* owner = form.get();
    WhenShown(
        check, [owner] { return owner->frameGeometry(); },
        [](QWidget* modal) { return qobject_cast<TFormAbout*>(modal) != nullptr; });
    form->miAbout->trigger();
}

void PlaceResults(const std::function<void(QWidget&, QRect)>& check)
{
    QWidget owner;
    owner.setGeometry(QRect(ScreenArea().topLeft() + QPoint(60, 50), QSize(534, 412)));
    ASSERT_TRUE(Shown(owner));
    ScriptedDialogs dialogs;
    TApplication application(dialogs);
    TFormResults form(&owner, application, dialogs);
    form.SetLines({"one line"});
    WhenShown(check, [&owner] { return owner.frameGeometry(); });
    form.ShowModal();
}

const PlaceCase Places[] = {
    {"notice", PlaceNotice},        {"question", PlaceQuestion},        {"error_report", PlaceErrorReport},
    {"about_on_owner", PlaceAbout}, {"results_on_owner", PlaceResults},
};

void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << c.Name;
}

class PlacementOnX : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlacementOnX, ComesUpCentred)
{
    if (!OnX())
        GTEST_SKIP() << "measures on the X display that Layout and Placement start";
    bool seen = false;
    GetParam().Run([&seen](QWidget& window, QRect area) {
        seen = true;
        const QPoint off = window.frameGeometry().center() - area.center();
        EXPECT_LE(std::abs(off.x()), CentreTolerance) << Describe(window.frameGeometry()) << " on " << Describe(area);
        EXPECT_LE(std::abs(off.y()), CentreTolerance) << Describe(window.frameGeometry()) << " on " << Describe(area);
    });
    EXPECT_TRUE(seen);
}

INSTANTIATE_TEST_SUITE_P(Windows, PlacementOnX, ::testing::ValuesIn(Places), NamedByName());

// ---- The parent: a virtual display, and this program run on it ---------------------------------

class VirtualDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Work = std::make_unique<QTemporaryDir>();
        // A system without the design faces: fontconfig as configured, less the Liberation fonts;
        // and one whose sans serif is a wide fixed-pitch face as well.
        const QByteArray without = "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                                   "  <selectfont><rejectfont><glob>*/liberation*</glob>"
                                   "<glob>*/Liberation*</glob></rejectfont></selectfont>\n";
        const QByteArray wide = "  <match target=\"pattern\"><test name=\"family\"><string>sans-serif</string></test>"
                                "<edit name=\"family\" mode=\"prepend_first\" binding=\"strong\">"
                                "<string>DejaVu Sans Mono</string></edit></match>\n";
        WriteConfig("fallback.conf", without);
        WriteConfig("wide.conf", without + wide);
        Xvfb = std::make_unique<TVirtualDisplay>("1280x1024x24");
        if (!Xvfb->Start(Why))
            Xvfb.reset();
    }

    static void WriteConfig(const QString& name, const QByteArray& body)
    {
        QFile config(Work->filePath(name));
        if (config.open(QIODevice::WriteOnly))
            config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n" + body
                         + "</fontconfig>\n");
    }

    static void TearDownTestSuite()
    {
        Xvfb.reset();
        Work.reset();
    }

    // Runs one test of this program on the display with the faces asked for; its output, and
    // whether it passed.
    static bool RunOnDisplay(const std::string& test, Face faces, std::string& output)
    {
        QProcessEnvironment faceConfig;
        if (faces == Face::Fallback)
            faceConfig.insert("FONTCONFIG_FILE", Work->filePath("fallback.conf"));
        if (faces == Face::Wide)
            faceConfig.insert("FONTCONFIG_FILE", Work->filePath("wide.conf"));
        return RunTestOnDisplay(*Xvfb, test, faceConfig, output, ChildTimeoutMs);
    }

    static inline std::unique_ptr<QTemporaryDir> Work;
    static inline std::unique_ptr<TVirtualDisplay> Xvfb;
    static inline std::string Why; // when there is no display
};

class Layout : public VirtualDisplay, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(Layout, EveryTextShowsWhole)
{
    ASSERT_TRUE(Xvfb) << Why;
    std::string output;
    EXPECT_TRUE(
        RunOnDisplay(std::string("Windows/LayoutOnX.EveryTextShowsWhole/") + GetParam().Name, GetParam().Faces, output))
        << output;
}

INSTANTIATE_TEST_SUITE_P(Windows, Layout, ::testing::ValuesIn(Windows), NamedByName());

class Placement : public VirtualDisplay, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Placement, ComesUpCentred)
{
    ASSERT_TRUE(Xvfb) << Why;
    std::string output;
    EXPECT_TRUE(
        RunOnDisplay(std::string("Windows/PlacementOnX.ComesUpCentred/") + GetParam().Name, Face::Design, output))
        << output;
}

INSTANTIATE_TEST_SUITE_P(Windows, Placement, ::testing::ValuesIn(Places), NamedByName());

// ---- The status panel ----------------------------------------------------------------------------

TEST(StatusPanel, ShowsAModFoldersNameAsText)
{
    GameFixture fx;
    fx.MakeDir("Game/<b>BoldMod/Maps");
    fx.Write("Game/<b>BoldMod/Cache/Cache.ini", "[Cache]\n");
    auto form = fx.QuietForm();
    const int mod = form->cmbMod->findText("<b>BoldMod");
    ASSERT_GT(mod, 0);
    form->cmbMod->setCurrentIndex(mod);
    emit form->cmbMod->activated(mod);
    const QString text = form->StatusPanel->text();
    ASSERT_TRUE(text.contains("/<b>BoldMod/Cache/Cache.ini")) << text.toStdString();
    // Drawn as the characters it holds: as wide as the plain text, "<b>" included.
    EXPECT_GE(form->StatusPanel->sizeHint().width(), form->StatusPanel->fontMetrics().horizontalAdvance(text));
}

} // namespace

// ---- Controls grown to their texts -----------------------------------------------------------------

namespace {

TEST(GrowToTexts, ControlsGrowToTheirTextsAndTheRoomWithThem)
{
    QWidget panel;
    panel.setFont(DesignFont());
    QPushButton longCaption("&A caption far longer than its button", &panel);
    longCaption.setGeometry(8, 8, 60, 25);
    QLabel fitting("OK", &panel);
    fitting.setGeometry(8, 40, 60, 13);
    QLabel wrapped("Several words that take more than one line here", &panel);
    wrapped.setWordWrap(true);
    wrapped.setGeometry(8, 60, 60, 13);
    QLabel below("Below", &panel);
    below.setGeometry(8, 80, 60, 13);

    const QSize need = GrowToTexts(panel, QSize(76, 120));

    const int caption = longCaption.fontMetrics().size(Qt::TextShowMnemonic, longCaption.text()).width();
    EXPECT_GT(longCaption.width(), caption);
    EXPECT_EQ(longCaption.pos(), QPoint(8, 8));
    EXPECT_EQ(need.width(), longCaption.geometry().right() + 1 + 8); // the button's own inset on the right too
    EXPECT_EQ(fitting.geometry(), QRect(8, 40, 60, 13));             // fits: left as it was
    const int taller = wrapped.height() - 13;
    EXPECT_GT(taller, 0);
    EXPECT_EQ(wrapped.pos(), QPoint(8, 60));
    EXPECT_EQ(below.pos(), QPoint(8, 80 + taller)); // moved down, not covered
    EXPECT_EQ(need.height(), std::max(120, below.geometry().bottom() + 1 + 8));
}

} // namespace
