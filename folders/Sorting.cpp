#include "main/FormMain.h"

// Not built yet.

void TFormMain::ListViewMapsColumnClick(int /*Column*/)
{
}

void TFormMain::SortListViewMaps(QTreeWidget* /*List*/, int /*Column*/)
{
}

int TFormMain::ListViewMapsCompare(const QTreeWidgetItem* /*Item1*/, const QTreeWidgetItem* /*Item2*/) const
{
    return 0;
}

void TFormMain::SetColumnSortImage(QTreeWidget* /*List*/, int /*ColumnIndex*/, int /*ImageIndex*/, bool /*IsSortColumn*/)
{
}

bool TFormMain::objApplicationEventsMessage(QObject* /*Target*/, QEvent* /*Msg*/)
{
    return false;
}
