#include "results/FormResults.h"

// Not built yet.
TFormResults::TFormResults(QWidget* owner, TApplication& application, IDialogs& dialogs)
    : QDialog(owner), FApplication(application), FDialogs(dialogs)
{
    setupUi(this);
    MemoResults->clear();
}

TFormResults::~TFormResults() = default;

void TFormResults::SetLines(const QStringList& lines)
{
    MemoResults->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFormResults::SetCommandLine(const std::string& CommandLine)
{
    FCommandLine = CommandLine;
    FRunPending = true;
}

int TFormResults::ShowModal()
{
    return exec();
}
