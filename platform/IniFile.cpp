#include "platform/IniFile.h"

// Not built yet.
std::vector<std::string> TIniFile::ReadSection(const std::string&) const { return {}; }
std::string TIniFile::ReadString(const std::string&, const std::string&, const std::string& d) const { return d; }
void TIniFile::DeleteKey(const std::string&, const std::string&) {}
void TIniFile::CheckUpdatable() const {}
