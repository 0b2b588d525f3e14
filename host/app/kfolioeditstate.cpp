// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kfolioeditstate.h"

#include "kpdfeditingknobs.h"
#include "kpdfhostdocument.h"

#include <utility>

namespace {
// The kind of edit session the module asks for.
constexpr std::int32_t kTextEditSession = 3;
} // namespace

KComPtr<KFolioEditState> KFolioEditState::create(std::function<KPdfHostDocument*()> document)
{
    return KComPtr<KFolioEditState>::adopt(new KFolioEditState(std::move(document)));
}

KFolioEditState::KFolioEditState(std::function<KPdfHostDocument*()> document)
    : m_document(std::move(document))
{
}

HRESULT KFolioEditState::QueryInterface(const KIID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == kiidOf<IUnknown>() || iid == kiidOf<IKEditState>()) {
        *object = static_cast<IKEditState*>(this);
    } else if (iid == kiidOf<IKPdfEditSession>()) {
        *object = static_cast<IKPdfEditSession*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG KFolioEditState::AddRef()
{
    return ULONG(m_refs.fetchAndAddOrdered(1) + 1);
}

ULONG KFolioEditState::Release()
{
    const int left = m_refs.fetchAndAddOrdered(-1) - 1;
    if (left == 0)
        delete this;
    return ULONG(left);
}

// The reference host's editor holds no text of its own: what it has not saved is the state the
// document reports, and committing it leaves nothing unsaved and no input pending.
HRESULT KFolioEditState::Commit(std::int32_t)
{
    KPdfHostDocument* document = m_document ? m_document() : nullptr;
    if (!document)
        return E_FAIL;
    KPdfEditingKnobs knobs = document->editingKnobs();
    knobs.unsavedContent = 0;
    knobs.modified = false;
    knobs.pendingInput = false;
    knobs.modifiedAfterInput = false;
    document->setEditingKnobs(knobs);
    ++m_commits;
    return S_OK;
}

std::int32_t KFolioEditState::GetKind()
{
    return kTextEditSession;
}
