#include "kpdfviewnotifier.h"

KPdfViewNotifier::KPdfViewNotifier(QObject* parent) : QObject(parent) {}
