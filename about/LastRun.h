/*
 * Holds the text of the donation notice as one inline constant shared by the sources that include
 * it.
 */
#pragma once
// The last-run record and the donation notice.

#include <string>

// Adjacent literals are joined with nothing between them, so a line that runs on must end in its
// own blank.
inline const std::string DonationNoticeText =
    "It looks like you have just installed or updated to a new version of the GD Quarnel.\n\n"
    "Orvandel created the original which took a considerable amount of the coders free time. None of his "
    "Freeware or shareware contain any use limitations nor functionality limitations nor annoying count down "
    "timers nor evil annoying popups.  This is the one place where I ask for your support.\n\n"
    "Please consider making a donation.  If you choose not to, this version of the application is still free "
    "to use and I hope you find it useful.  If you change your mind at a later date, you can donate by using "
    "the link on the Help menu. Thank you.";
