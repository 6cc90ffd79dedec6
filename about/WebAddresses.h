/*
 * Builds the web addresses from two host names, so a changed host needs only a changed build
 * setting.
 */
#pragma once
// The maker's web addresses. The two host names are build settings.

#include <string>

// These two must stay above the others, which copy them: the constants are initialised in the
// order in which they are defined.
inline const std::string WebSiteAddress = std::string("http://") + GDQ_WEB_HOST;
inline const std::string ForumSiteAddress = std::string("http://") + GDQ_FORUM_HOST;

inline const std::string HomePageUrl = WebSiteAddress + "/";
inline const std::string ForumUrl = ForumSiteAddress + "/viewforum.php?f=5";
inline const std::string DonatePageUrl = WebSiteAddress + "/donate.html";
inline const std::string SecondDonatePageUrl = WebSiteAddress + "/donate_pu.shtml";
inline const std::string ProductInfoUrl = WebSiteAddress + "/products.php#fmquarnel";
inline const std::string UpdateDownloadUrl = WebSiteAddress + "/products.php#pellwynquarnel";
inline const std::string PadFileUrl = WebSiteAddress + "/pad/fmquarnel.xml";
