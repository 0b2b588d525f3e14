// SPDX-License-Identifier: MIT
#pragma once

// May a page operation run on the active document now? Unsaved editor content must be saved or
// given up, editing tools are switched off, and the document's permissions must allow
// assembling pages. GUI thread only; the host is called synchronously.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class IKApplication;
class IKDocument;
class IKToolController;
class KHostAccess;

enum KPageOperationKind : int {
    KPageOperationDelete = 0, // also the deletion of blank pages
    KPageOperationInsert = 1,
    KPageOperationReverse = 7,
};

// True when the operation may go on, for the command's document. False means the handler stops at
// once: any window the check needed has already been shown.
bool checkPageOperationAllowed(const KHostAccess& host, KPageOperationKind kind);
// The same for `app`'s active document, taken now.
bool checkPageOperationAllowed(IKApplication* app, KPageOperationKind kind);

// Asks what to do with the editor's unsaved content; true to go on.
bool confirmUnsavedEditorContent(const KHostAccess& host, KPageOperationKind kind);

// Commits the editor's unsaved content.
bool saveEditorContent(const KHostAccess& host);

void leaveEditingTools(IKToolController* controller, IKDocument* document, bool keepSelection);

bool checkDocumentPermission(IKDocument* document, int permissionBit, bool localRights);

// The rights-management operation code asked for a permission bit (0 when unknown).
int permissionOperationCode(int permissionBit);

// True unless the process has committed more private memory than the threshold (the setting
// "pdfmemorythreshold", else the machine's physical memory); then the warning is shown through
// `host` (the running application's, in the two-argument form) and the answer is false.
bool checkProcessMemory(const KHostAccess& host, const QString& tips, const QString& okText);
bool checkProcessMemory(const QString& tips, const QString& okText);

// The threshold in bytes, read once per process.
std::uint64_t processMemoryThreshold();

// The process's committed private memory in bytes, or nothing when it cannot be read.
std::optional<std::uint64_t> committedPrivateMemory();

// Tests replace the measurement (an empty function restores it) and forget the cached threshold.
void setCommittedMemoryReaderForTesting(std::function<std::optional<std::uint64_t>()> reader);
void resetProcessMemoryThresholdForTesting();
