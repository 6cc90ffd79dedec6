#pragma once
// The update description as the maker publishes it, for the tests of the update check.

#include <string>

// A description file around the version element.
inline std::string PadFile(const std::string& element)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<XML_DIZ_INFO>\r\n<Program_Info>\r\n"
           "<Program_Name>GD Quarnel</Program_Name>\r\n"
           + element
           + "\r\n<Program_Release_Month>06</Program_Release_Month>\r\n</Program_Info>\r\n</XML_DIZ_INFO>\r\n";
}

// A description file that announces `text` as the version.
inline std::string VersionElement(const std::string& text)
{
    return PadFile("<Program_Version>" + text + "</Program_Version>");
}
