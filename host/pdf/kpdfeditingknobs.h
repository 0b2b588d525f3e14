// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The editing state a document reports. The reference host has no text editor, so these are
// plain values: the defaults describe an idle document with nothing unsaved; tests and the
// app's debug menu change them to drive the module through its other paths.

#include <cstdint>

struct KPdfEditingKnobs
{
    std::int32_t unsavedContent = 0;   // HasUnsavedContent
    bool modified = false;             // IsModified
    bool pendingInput = false;         // HasPendingInput; FlushPendingInput clears it
    bool modifiedAfterInput = false;   // IsModifiedAfterInput
    std::int32_t blocking = 0;         // IsBlocking
    std::int32_t localRightsMode = 1;  // GetLocalRightsMode: 0 means local-rights mode
    bool hasActiveEditor = false;      // GetActiveEditor hands out an editor when set
    bool editorMayLeave = true;        // the editor's MayLeave
    bool finishEditAction = true;      // the edit-action object's FinishEditAction
    std::int32_t toolMode = 0;         // GetToolMode
    bool hasPendingState = false;      // GetPendingState hands out an object when set
    bool hasCurrentEditObject = false; // GetCurrentEditObject hands out an object when set
    bool temporaryFile = false;        // set by SetTemporaryFile
    bool imported = false;             // set by SetImported
    std::int32_t permissionEnforcement = 1; // GetPermissionEnforcement: 0 lets local rights
                                            // override the file's permission flags
};
