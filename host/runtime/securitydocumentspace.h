// SPDX-License-Identifier: MIT
#pragma once

// Rights checks of documents under rights management. The reference host has none, so both
// answer "allowed" unless a test says otherwise.

#include "runtime_global.h"

class IKDocument;

class HOST_RUNTIME_EXPORT SecurityDocumentSpace
{
public:
    // True when the document came from outside the user's rights space.
    static bool FireDocIsOutwardDoc(IKDocument* document);
    // Whether operation `code` is enabled for the document.
    static bool FirePdfOperationEnableWithLocalRights(IKDocument* document, int code, bool localRights);

    static void setOutwardDoc(bool outward);
    static void setOperationEnabled(bool enabled);
    // The code of the last FirePdfOperationEnableWithLocalRights call, -1 before any.
    static int lastOperationCode();
};
