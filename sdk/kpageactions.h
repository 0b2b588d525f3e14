// SPDX-License-Identifier: MIT
#pragma once

// The numbers a host puts in the context of a page command: "action" says which command runs,
// "index" where in the host's user interface it was started. Entrance numbers belong to their
// command: the same number names different places for different commands.

#include <cstdint>

enum KPageAction : std::int32_t {
    KActionInsertPages = 1,
    KActionDeletePages = 2,
    KActionDeleteBlankPages = 3,
    KActionReversePages = 4,
    KActionMergePages = 5,
};

// Insert pages. Any other number (0, 1, 7 among them) is the Page tab.
enum KInsertEntrance : std::int32_t {
    KInsertFromThumbnailMenu = 2,
    KInsertFromThumbnailFloatTool = 3,
    KInsertFromPageTabThumbnailMenu = 4,
    KInsertFromInsertTab = 5,
    KInsertFromDroppedFile = 6,
    KInsertFromContextMenu = 8,
    KInsertFromPageToolbar = 9,
    KInsertFromThumbnailList = 10,
};

// Delete pages. Any other number is the Page tab.
enum KDeleteEntrance : std::int32_t {
    KDeleteFromPageTab = 1,
    KDeleteFromPageToolbar = 2,
    KDeleteFromShortcut = 3,
    KDeleteFromThumbnailMenu = 4,
    KDeleteFromThumbnailList = 5,
    KDeleteFromPageTabMenu = 6,
};

// Delete blank pages. Any other number is the Page tab's menu.
enum KDeleteBlankEntrance : std::int32_t {
    KDeleteBlankFromPageTabMenu = 1,
    KDeleteBlankFromThumbnailList = 2,
    KDeleteBlankFromPageBottom = 3,
};

// Reverse the page order. Any other number is no named place.
enum KReverseEntrance : std::int32_t {
    KReverseFromPageTab = 12,
    KReverseFromThumbnailList = 13,
};

// Merge pages. Any other number is no named place.
enum KMergeEntrance : std::int32_t {
    KMergeFromPageTab = 13,
    KMergeFromThumbnailList = 14,
};
