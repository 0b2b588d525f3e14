// SPDX-License-Identifier: MIT
#include "securitydocumentspace.h"

#include <atomic>

namespace {
// Answers rights checks from process-wide atomic flags. The document argument is ignored, so a
// setter changes the answer for every document at once.
std::atomic<bool> g_outward{false};
std::atomic<bool> g_enabled{true};
std::atomic<int> g_lastCode{-1};
} // namespace

bool SecurityDocumentSpace::FireDocIsOutwardDoc(IKDocument*) { return g_outward; }

bool SecurityDocumentSpace::FirePdfOperationEnableWithLocalRights(IKDocument*, int code, bool)
{
    // Recorded whatever the answer, so a refused operation shows up too.
    g_lastCode = code;
    return g_enabled;
}

void SecurityDocumentSpace::setOutwardDoc(bool outward) { g_outward = outward; }
void SecurityDocumentSpace::setOperationEnabled(bool enabled) { g_enabled = enabled; }
int SecurityDocumentSpace::lastOperationCode() { return g_lastCode; }
