// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpdfdocumentnotifier.h"

// A given parent deletes this notifier along with its other children.
KPdfDocumentNotifier::KPdfDocumentNotifier(QObject* parent) : QObject(parent) {}
