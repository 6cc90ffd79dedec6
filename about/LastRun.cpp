#include "main/FormMain.h"

// Not built yet.

bool TFormMain::IsNewVersionRun()
{
    return false;
}

void TFormMain::WriteLastRunVersion()
{
}

void TFormMain::ReadLastRunVersion(int32_t& Major, int32_t& Minor, int32_t& Release, int32_t& Build)
{
    Major = Minor = Release = Build = 0;
}
