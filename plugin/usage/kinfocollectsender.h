// SPDX-License-Identifier: MIT
#pragma once

// The usage-collection channel: a few records sent as one HTTP GET to the collection endpoint.
//
// sendInfoCollect() runs on the GUI thread, where it reads the host's collection settings; the
// request itself runs as one job on KThreadPool::globalInstance(), which owns its copy of the
// URL. Nothing is sent, and no job is started, when global collection is off, on the mobile
// analytics platform, or when the endpoint is empty or not plain http(s). Failures are silent.

#include <QByteArray>
#include <QString>
#include <QStringList>

class KInfoCollectConfig;

// Values of "p5", telling the server which product build sent the record.
inline constexpr char kInfoCollectProductCustom[] = "folio_custom"; // "PDFCustomProductName"
inline constexpr char kInfoCollectProductDefault[] = "folio";

void sendInfoCollect(const QStringList& parameters, const QString& dm, const QString& action);

// The payload text: "dm=<dm>&action=<action>", the entries as "&p<n>=<entry>" with n counting
// 0, 1, 2, 3, 4, 6, 7, ... (p5 is the product marker, appended after them), then "&guid=",
// "&hdid=", "&uuid=", "&version=", "&channel=", "&workboard=" and "&userid=" from `config`.
// Empty when global collection is off in `config`.
QString buildInfoCollectQuery(const QStringList& parameters, const QString& dm,
                              const QString& action, const KInfoCollectConfig& config,
                              bool customProductName);

// True for an absolute http or https URL with a host and no query or fragment of its own.
bool isAllowedInfoCollectEndpoint(const QString& endpoint);

// endpoint + "?v=D1S1E2&d=" + the encoded payload; empty when the endpoint is not allowed.
QByteArray buildInfoCollectUrl(const QString& endpoint, const QString& payload);
