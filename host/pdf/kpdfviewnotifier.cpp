// SPDX-License-Identifier: AGPL-3.0-or-later
#include "kpdfviewnotifier.h"

// A given parent owns the notifier and deletes it.
KPdfViewNotifier::KPdfViewNotifier(QObject* parent) : QObject(parent) {}
