// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

// The host's edit state and edit session, as the module reaches them through the application:
// committing (the "Save" answer to the module's question about unsaved editor content) makes
// the active document's editor content part of the document, so nothing is left unsaved in the
// editor and the command can be started again without the question.
//
// Reference counted; the window creates one and hands it to its KHostApplication. GUI thread.

#include "ikapplication.h"
#include "kcomptr.h"

#include <QAtomicInt>

#include <functional>

class KPdfHostDocument;

class KFolioEditState final : public IKEditState, public IKPdfEditSession
{
public:
    // `document` answers the active document (null when none is open).
    static KComPtr<KFolioEditState> create(std::function<KPdfHostDocument*()> document);

    HRESULT QueryInterface(const KIID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IKEditState: any `how` commits; E_FAIL without a document.
    HRESULT Commit(std::int32_t how) override;
    // IKPdfEditSession
    std::int32_t GetKind() override;

    // Commits so far (the window's status line; tests).
    int commitCount() const { return m_commits; }

private:
    explicit KFolioEditState(std::function<KPdfHostDocument*()> document);
    ~KFolioEditState() = default;

    QAtomicInt m_refs{1};
    std::function<KPdfHostDocument*()> m_document;
    int m_commits = 0;
};
