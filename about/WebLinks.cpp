#include "main/FormMain.h"

// Not built yet.

void TFormMain::ShellOpen(const std::string& /*Target*/)
{
}

void TFormMain::CMOpenURL(TOpenUrlEvent& /*Message*/)
{
}

void TFormMain::miReadmeClick(QObject* /*Sender*/)
{
}

void TFormMain::miForumsClick(QObject* /*Sender*/)
{
}

void TFormMain::miWebsiteClick(QObject* /*Sender*/)
{
}

void TFormMain::miDonateClick(QObject* /*Sender*/)
{
}

void TFormMain::miProductInfoClick(QObject* /*Sender*/)
{
}
