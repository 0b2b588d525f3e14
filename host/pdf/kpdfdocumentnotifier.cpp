#include "kpdfdocumentnotifier.h"

KPdfDocumentNotifier::KPdfDocumentNotifier(QObject* parent) : QObject(parent) {}
