#include "platform/Services.h"

#include "platform/Http.h"
#include "platform/OsInfo.h"
#include "platform/QtDialogs.h"

TPlatformServices::TPlatformServices() = default;
TPlatformServices::~TPlatformServices() = default;
TPlatformServices::TPlatformServices(TPlatformServices&&) noexcept = default;
TPlatformServices& TPlatformServices::operator=(TPlatformServices&&) noexcept = default;

TPlatformServices TPlatformServices::Real(const std::string& programPath, TGameProbes probes)
{
    TPlatformServices services;
    services.ProgramPath = programPath;
    services.Dialogs = std::make_unique<QtDialogs>();
    services.Shell = std::make_unique<TPosixShell>();
    services.Http = MakeCurlHttpClient();
    services.OsInfo = MakeLinuxOsInfo();
    services.Probes = std::move(probes);
    return services;
}
