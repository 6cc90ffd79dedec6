/*
 * Checks the about box both built directly and opened by the main form's menu action. The direct
 * tests write a program file with a fixed date, pass it with a chosen IOsInfo to the TFormAbout
 * constructor and compare the labels filled there. Error reports go to the ScriptedDialogs behind
 * the TApplication, so an empty Shown means that nothing was reported. The menu tests arrange
 * their check with WhenModal before the trigger, because the box is freed by the time the trigger
 * returns.
 */
#include "about/FormAbout.h"
#include "platform/Text.h"
#include "tests/VersionResourceFile.h"
#include "tests/support/AnsweringOs.h"
#include "tests/support/Fixture.h"
#include "tests/support/Wait.h"

#include <QKeyEvent>
#include <QPixmap>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace testres;

namespace {

// Makes the box's question about the system end in an exception. The message ends with a closing
// quote, the case on which the report's punctuation is checked.
class FailingOs final : public IOsInfo {
public:
    TOsAnswer Query() override { throw std::runtime_error("Invalid data type for 'ProductName'"); }
};

// A successful answer for platform 2. With both names nullopt the box falls back to the general
// Windows NT text; with only the pack missing it leaves out the second line.
TOsAnswer Nt(std::optional<std::string> product, std::optional<std::string> pack)
{
    return {true, 2, std::move(product), std::move(pack)};
}

// The order of the members matters: application is built on dialogs, so dialogs comes first. A
// test keeps its box in a local variable, which is destroyed before the fixture, so the window and
// the application given to the box outlive it.
class AboutBox : public ::testing::Test {
protected:
    GameFixture fx;
    ScriptedDialogs dialogs;
    TApplication application{dialogs};
    QWidget mainWindow;

    AboutBox() { mainWindow.setWindowTitle("Grimmerdeep Retail Quarnel"); }

    // A program file with the given resource, last written on 4 July 2023.
    std::string Program(const std::string& bytes)
    {
        const std::string path = fx.Write("Game/System/GDQuarnel", bytes);
        // Comes after the write, which would leave the current time. The version line shows this
        // date as 7/4/2023, without leading zeros.
        fx.SetTime("Game/System/GDQuarnel", LocalTime(2023, 7, 4, 15, 30, 0));
        return path;
    }

    std::unique_ptr<TFormAbout> Box(const std::string& programPath, IOsInfo& os)
    {
        return std::make_unique<TFormAbout>(&mainWindow, mainWindow, programPath, os, application);
    }
};

std::string Text(const QLabel* label)
{
    return label->text().toStdString();
}

// The target is chosen once, so the release goes to the widget that got the press even when the
// press has closed the box. sendEvent returns after the event is handled, so the caller can look
// at the box at once.
void SendKey(QWidget* box, int key)
{
    QWidget* target = box->focusWidget() ? box->focusWidget() : box;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

} // namespace

TEST_F(AboutBox, TheDesign)
{
    AnsweringOs os(Nt("Test Linux", std::nullopt));
    const auto box = Box(Program(ProgramOfVersion("2.1.0.67")), os);
    EXPECT_EQ(box->windowTitle().toStdString(), "About");
    EXPECT_EQ(box->size(), QSize(326, 219));
    EXPECT_EQ(box->minimumSize(), box->maximumSize());
    EXPECT_FALSE(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    EXPECT_EQ(box->Panel1->geometry(), QRect(8, 8, 313, 177));
    EXPECT_EQ(box->Panel1->frameShape(), QFrame::Box);
    EXPECT_EQ(box->Panel1->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(box->ProgramIcon->geometry(), QRect(2, 8, 111, 116));
    EXPECT_TRUE(box->ProgramIcon->hasScaledContents());
    // A resource that is not linked in gives a null pixmap of size 0x0, so this also shows that
    // the picture is there. At 111x116 it fills the label without being stretched.
    const QPixmap picture(":/about.jpg");
    EXPECT_EQ(picture.size(), QSize(111, 116));
    EXPECT_EQ(box->ProgramIcon->pixmap().size(), QSize(111, 116));

    EXPECT_EQ(box->ProductName->geometry(), QRect(120, 16, 185, 33));
    EXPECT_TRUE(box->ProductName->font().bold());
    EXPECT_TRUE(box->ProductName->wordWrap());
    EXPECT_EQ(box->lblVersion->pos(), QPoint(120, 48));
    EXPECT_EQ(box->lblOS->pos(), QPoint(120, 72));
    EXPECT_EQ(box->lblCopyright->pos(), QPoint(120, 112)); // beside the picture, not on it
    EXPECT_EQ(Text(box->lblCopyright), "Copyright (C) Orvandel");
    EXPECT_EQ(box->lblComments->pos(), QPoint(120, 128));
    EXPECT_TRUE(box->lblComments->wordWrap());
    EXPECT_EQ(Text(box->lblComments), "http://www.orvandel.example/");
    EXPECT_EQ(box->lblDisclaimer->geometry(), QRect(8, 144, 285, 26));
    EXPECT_TRUE(box->lblDisclaimer->wordWrap());
    EXPECT_EQ(Text(box->lblDisclaimer),
              "Warning: This software is to be used \"as is\".  No warranty is written or implied.");
    EXPECT_EQ(box->OKButton->geometry(), QRect(143, 188, 75, 25));
    EXPECT_EQ(box->OKButton->text().toStdString(), "OK");
    EXPECT_TRUE(box->OKButton->isDefault());
    // The positions above are relative to the parent, so they place these labels in the panel only
    // while each is its direct child.
    for (QLabel* label :
         {box->ProductName, box->lblVersion, box->lblOS, box->lblCopyright, box->lblComments, box->lblDisclaimer})
        EXPECT_EQ(label->parentWidget(), box->Panel1);
    EXPECT_TRUE(dialogs.Shown.empty());
}

TEST_F(AboutBox, TheLinesFilledAtCreation)
{
    VersionResource privateBuild;
    privateBuild.FileFlags = 0x08;
    struct Case {
        std::string Name;
        std::string Bytes;
        TOsAnswer Os;
        std::string OSLine;
        std::string VersionLine;
    };
    const Case cases[] = {
        {"release, no service pack", ProgramOfVersion("2.1.0.67"), Nt("Test Linux 1.0", std::nullopt),
         "Running on Test Linux 1.0", "Version 2.1.0 Build 67    7/4/2023"},
        {"product and service pack", ProgramOfVersion("2.1.0.67"), Nt("Test Linux 1.0", "Linux 6.1.0-18-amd64"),
         "Running on Test Linux 1.0\n Linux 6.1.0-18-amd64", "Version 2.1.0 Build 67    7/4/2023"},
        {"NT fallback", ProgramOfVersion("2.1.0.67"), Nt(std::nullopt, std::nullopt), "Running on  Windows NT class",
         "Version 2.1.0 Build 67    7/4/2023"},
        {"9x",
         ProgramOfVersion("2.1.0.67"),
         {true, 1, "Microsoft Windows 98", "SP"},
         "Running on Microsoft Windows 98",
         "Version 2.1.0 Build 67    7/4/2023"},
        {"unnamed platform",
         ProgramOfVersion("2.1.0.67"),
         {true, 7, "Name", "SP"},
         "Running on ",
         "Version 2.1.0 Build 67    7/4/2023"},
        {"refused",
         ProgramOfVersion("2.1.0.67"),
         {false, 2, "Name", "SP"},
         "Running on ",
         "Version 2.1.0 Build 67    7/4/2023"},
        {"private build", ProgramWithResource(privateBuild.Bytes()), Nt("L", std::nullopt), "Running on L",
         "Version 2.1.0 Build 67    7/4/2023\nPrivate Build"},
        {"no version resource", "not a program", Nt("L", std::nullopt), "Running on L",
         "Version 0.0.0 Build 0    7/4/2023"},
        {"negative numbers", ProgramOfVersion("-1.2.3.-4"), Nt("L", std::nullopt), "Running on L",
         "Version -1.2.3 Build -4    7/4/2023"},
        {"markup stays text", ProgramOfVersion("1.0.0.1"), Nt("<b>Bold</b> Linux", std::nullopt),
         "Running on <b>Bold</b> Linux", "Version 1.0.0 Build 1    7/4/2023"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        AnsweringOs os(c.Os);
        const auto box = Box(Program(c.Bytes), os);
        EXPECT_EQ(Text(box->lblOS), c.OSLine);
        EXPECT_EQ(Text(box->lblVersion), c.VersionLine);
        // QLabel's default format could take a name with bold tags in it as rich text and hide the
        // tags on screen. text() would still return them, so the format needs a check of its own.
        EXPECT_EQ(box->lblOS->textFormat(), Qt::PlainText);
        EXPECT_EQ(Text(box->ProductName), "Grimmerdeep Retail Quarnel");
        // Sized to its text.
        EXPECT_GE(box->lblVersion->width(), box->lblVersion->fontMetrics().horizontalAdvance("Version 0.0.0 Build 0"));
    }
    EXPECT_TRUE(dialogs.Shown.empty());
}

TEST_F(AboutBox, AProgramFileWithoutADateEndsTheLineWithTheBlanks)
{
    AnsweringOs os(Nt("L", std::nullopt));
    // Nothing was written at this path, so the numbers fall back to zeros and the date to nothing,
    // without a report. The four blanks that lead up to the date stay.
    const auto box = Box(fx.Root + "Game/System/Missing", os);
    EXPECT_EQ(Text(box->lblVersion), "Version 0.0.0 Build 0    ");
    EXPECT_TRUE(dialogs.Shown.empty());
}

TEST_F(AboutBox, TheProductNameIsTheMainWindowsCaptionOfTheMoment)
{
    AnsweringOs os(Nt("L", std::nullopt));
    mainWindow.setWindowTitle("Another Caption");
    const auto box = Box(Program(ProgramOfVersion("2.1.0.67")), os);
    EXPECT_EQ(Text(box->ProductName), "Another Caption");
}

TEST_F(AboutBox, ASystemErrorIsReportedAndTheDesignTextsStay)
{
    FailingOs os;
    application.SetTitle("Grimmerdeep Retail Quarnel");
    const auto box = Box(Program(ProgramOfVersion("2.1.0.67")), os);
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Kind, DialogKind::ErrorReport);
    // The report adds no full stop after a closing quote.
    EXPECT_EQ(dialogs.Shown[0].Text, "Invalid data type for 'ProductName'");
    EXPECT_EQ(dialogs.Shown[0].Title, "Grimmerdeep Retail Quarnel");
    // The exception leaves all three labels unfilled, even the version and the product name, which
    // do not depend on the system's answer. It does not leave the constructor, so the box still
    // exists.
    EXPECT_EQ(Text(box->lblOS), "OS Info");
    EXPECT_EQ(Text(box->lblVersion), "Version 0.0.0");
    EXPECT_EQ(Text(box->ProductName), "Product Name");
}

// ---- Through the Help menu ------------------------------------------------------------------------

namespace {
// What the check copies out of the box while it is open. With these defaults a run in which no box
// appeared fails on Seen.
struct ModalRun {
    bool Seen = false;
    bool OpenAfterEsc = false;
    std::string Version;
    std::string ProductName;
    std::string OS;
};
} // namespace

TEST(AboutCommand, EscDoesNothingAndEnterClosesTheBox)
{
    GameFixture fx;
    fx.Write("Game/System/GDQuarnel", ProgramOfVersion("2.1.0.67"));
    auto form = fx.QuietForm();
    form->setWindowTitle("Caption Now");
    ModalRun run;
    // Must come before trigger(), which returns only after the box has closed: the timer fires in
    // the box's own loop. Once the deadline has passed, the check also runs for a window that is
    // not ready, hence the cast inside it as well.
    WhenModal(
        [&run](QWidget* modal) {
            auto* box = qobject_cast<TFormAbout*>(modal);
            if (!box)
                return;
            run.Seen = true;
            run.Version = box->lblVersion->text().toStdString();
            run.ProductName = box->ProductName->text().toStdString();
            run.OS = box->lblOS->text().toStdString();
            SendKey(box, Qt::Key_Escape);
            run.OpenAfterEsc = box->isVisible();
            SendKey(box, Qt::Key_Return);
            // A box still open here would keep trigger() from returning, so the failure is
            // recorded and the box ended by hand.
            if (box->isVisible()) {
                ADD_FAILURE() << "Enter did not close the box";
                box->done(QDialog::Accepted);
            }
        },
        [](QWidget* modal) { return qobject_cast<TFormAbout*>(modal) != nullptr; });
    form->miAbout->trigger();
    EXPECT_TRUE(run.Seen);
    EXPECT_TRUE(run.OpenAfterEsc);
    // Only the start is compared, because the file keeps the date on which this test wrote it.
    EXPECT_TRUE(StartsWith(run.Version, "Version 2.1.0 Build 67    ")) << run.Version;
    EXPECT_EQ(run.ProductName, "Caption Now");
    EXPECT_TRUE(StartsWith(run.OS, "Running on ")) << run.OS;
    // Freed once the showing ended.
    EXPECT_TRUE(form->findChildren<TFormAbout*>().isEmpty());
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
}

TEST(AboutCommand, TheTitleBarsCloseEndsTheBox)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    bool seen = false;
    QWidget* owner = form.get();
    WhenModal(
        [&seen, owner](QWidget* modal) {
            auto* box = qobject_cast<TFormAbout*>(modal);
            if (!box)
                return;
            seen = true;
            // The box is a child of the form that opened it, which is why a search of that form's
            // children can tell afterwards whether it was freed.
            EXPECT_EQ(box->parentWidget(), owner);
            box->close();
            if (box->isVisible()) {
                ADD_FAILURE() << "closing did not end the box";
                box->done(QDialog::Accepted);
            }
        },
        [](QWidget* modal) { return qobject_cast<TFormAbout*>(modal) != nullptr; });
    form->miAbout->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(form->findChildren<TFormAbout*>().isEmpty());
}
