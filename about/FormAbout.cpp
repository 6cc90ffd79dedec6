/*
 * Fills the about box and fits it to its texts. The constructor sets up the design, runs
 * FormCreate under the application's guard and then calls FitToTexts; the fitting has to come last
 * because it measures the filled labels. Centring waits for the show event, when the size is
 * final.
 */
#include "about/FormAbout.h"

#include "about/Version.h"
#include "platform/DateTime.h"
#include "platform/DesignLook.h"
#include "platform/FileSys.h"
#include "platform/Text.h"

#include <QKeyEvent>
#include <QShowEvent>

#include <cstdio>

namespace {
const std::string FileDatePattern = "m/d/yyyy";
const std::string RunningOnText = "Running on ";
const std::string VersionText = "Version ";
const char* const VersionPattern = "%d.%d.%d Build %d";
const std::string DateGap = "    ";
const char SecondLine = '\n';
const std::string SecondLineIndent = " ";

// 1. The program file's date, or empty when it cannot be had.
std::string FileDateText(const std::string& ProgramPath)
{
    // A date that cannot be read must not stop FormCreate, which still has the system, version and
    // name labels to fill.
    try {
        return FormatDateTime(FileDatePattern, FileAge(ProgramPath));
    } catch (const std::exception&) {
        return {};
    }
}

std::string FormatVersion(const TVersionNumber& Version)
{
    // Four numbers of at most 11 characters, 9 fixed characters and the closing zero make 54, so
    // 64 is enough.
    char text[64];
    std::snprintf(text, sizeof text, VersionPattern, int(Version.Major), int(Version.Minor), int(Version.Release),
                  int(Version.Build));
    return text;
}
} // namespace

// MainWindow and OsInfo are kept as references, so both must outlive the box.
TFormAbout::TFormAbout(QWidget* Owner, const QWidget& MainWindow, std::string ProgramPath, IOsInfo& OsInfo,
                       TApplication& Application)
    : QDialog(Owner), FMainWindow(MainWindow), FProgramPath(std::move(ProgramPath)), FOsInfo(OsInfo)
{
    setupUi(this);
    ApplyDesignLook(*this);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint)
                   & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
    for (QLabel* label : {lblVersion, lblCopyright, lblOS})
        label->adjustSize();
    Application.Guard([this] { FormCreate(this); });
    FitToTexts();
}

// The design's places stay; a text that needs more room than the design gives enlarges the panel,
// and the box with it, whose border stays fixed.
void TFormAbout::FitToTexts()
{
    // The frame is taken off before the texts are measured and added again afterwards. With a
    // frame width of 2, a 300 x 200 panel is measured as 296 x 196; if 316 x 196 comes back, the
    // growth is 20 x 0 and the button moves 10 to the right.
    const QSize frame(2 * Panel1->frameWidth(), 2 * Panel1->frameWidth());
    const QSize design = Panel1->size();
    const QSize panel = GrowToTexts(*Panel1, design - frame) + frame;
    const QSize growth = panel - design;
    Panel1->resize(panel);
    OKButton->move(OKButton->pos() + QPoint(growth.width() / 2, growth.height()));
    setFixedSize(size() + growth);
}

void TFormAbout::FormCreate(QObject* /*Sender*/)
{
    // 1.
    const std::string date = FileDateText(FProgramPath);

    // 2.
    TOSDescription os;
    // When the system gives no answer, os stays empty and the label shows only the fixed words.
    ReadOSVersion(FOsInfo, os);
    std::string osLine = RunningOnText + os.OSName;
    if (!os.ServicePack.empty())
        osLine += SecondLine + SecondLineIndent + os.ServicePack;
    lblOS->setText(ToDisplay(osLine));
    lblOS->adjustSize();

    // 3.
    TVersionNumber version;
    std::string buildKind;
    // The result can be ignored: a file without a version simply shows as 0.0.0 Build 0.
    ReadFileVersion(FProgramPath, version, buildKind);
    std::string versionLine = VersionText + FormatVersion(version) + DateGap + date;
    if (!buildKind.empty())
        versionLine += SecondLine + buildKind;
    lblVersion->setText(ToDisplay(versionLine));
    lblVersion->adjustSize();

    // 4.
    ProductName->setText(FMainWindow.windowTitle());
}

void TFormAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance after minimising; centring
    // then would move a box the user has already placed.
    if (!event->spontaneous() && parentWidget())
        CentreWindow(*this, parentWidget()->window()->frameGeometry());
}

void TFormAbout::keyPressEvent(QKeyEvent* event)
{
    // QDialog closes on Esc, so the key is accepted here before the base class sees it.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
