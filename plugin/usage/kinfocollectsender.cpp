// SPDX-License-Identifier: MIT
#include "kinfocollectsender.h"

#include "kcoreapplication.h"
#include "kdcinfoc.h"
#include "kfeatureconfig.h"
#include "kinfocollectconfig.h"
#include "kinfocollectencoding.h"
#include "kthreadpool.h"

#include <QThread>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace {

constexpr long kRequestTimeoutMs = 20000;

// curl_global_init is not safe to race with other curl use, so it runs once, on the GUI
// thread, before the first job exists. There is no matching cleanup: a job may still run
// when the module goes away.
bool curlReady()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

size_t discardBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

struct CurlEasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

bool restrictToHttp(CURL* handle)
{
#if LIBCURL_VERSION_NUM >= 0x075500 // 7.85 replaced the bit mask by a list
    return curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
#else
    return curl_easy_setopt(handle, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)) ==
           CURLE_OK;
#endif
}

// Runs on a pool thread; the answer does not matter.
void performGet(const QByteArray& url)
{
    std::unique_ptr<CURL, CurlEasyDeleter> curl(curl_easy_init());
    if (!curl)
        return;
    CURL* handle = curl.get();
    if (!restrictToHttp(handle))
        return;
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, discardBody);
    curl_easy_perform(handle);
}

bool collectionAllowed(const KInfoCollectConfig& config)
{
    return config.globalCollectionEnabled && !KDcInfoCDetail::isFirebasePlatform();
}

} // namespace

QString buildInfoCollectQuery(const QStringList& parameters, const QString& dm,
                              const QString& action, const KInfoCollectConfig& config,
                              bool customProductName)
{
    if (!config.globalCollectionEnabled)
        return QString();

    QString query = QStringLiteral("dm=") + dm + QStringLiteral("&action=") + action;
    int number = 0;
    for (const QString& entry : parameters) {
        if (number == 5)
            ++number;
        query += QStringLiteral("&p%1=%2").arg(QString::number(number), entry);
        ++number;
    }
    query += QStringLiteral("&p5=") + QLatin1String(customProductName ? kInfoCollectProductCustom
                                                                      : kInfoCollectProductDefault);
    query += QStringLiteral("&guid=") + config.guid;
    query += QStringLiteral("&hdid=") + config.hdid;
    query += QStringLiteral("&uuid=") + config.uuid;
    query += QStringLiteral("&version=") + config.version;
    query += QStringLiteral("&channel=") + config.channel;
    query += QStringLiteral("&workboard=") + config.workboard;
    query += QStringLiteral("&userid=") + config.userid;
    return query;
}

bool isAllowedInfoCollectEndpoint(const QString& endpoint)
{
    if (endpoint.isEmpty())
        return false;
    const QUrl url(endpoint, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QByteArray buildInfoCollectUrl(const QString& endpoint, const QString& payload)
{
    if (!isAllowedInfoCollectEndpoint(endpoint))
        return QByteArray();
    return QUrl(endpoint, QUrl::StrictMode).toEncoded() + QByteArrayLiteral("?v=D1S1E2&d=") +
           KInfoCollectEncoding::encode(payload.toUtf8());
}

void sendInfoCollect(const QStringList& parameters, const QString& dm, const QString& action)
{
    KCoreApplication* app = KCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || !app->infoCollect())
        return;
    const KInfoCollectConfig& config = *app->infoCollect();
    if (!collectionAllowed(config))
        return;

    const QString payload =
        buildInfoCollectQuery(parameters, dm, action, config,
                              KFeatureConfig::support(QStringLiteral("PDFCustomProductName")));
    const QByteArray url = buildInfoCollectUrl(config.endpoint, payload);
    if (payload.isEmpty() || url.isEmpty())
        return;

    if (!collectionAllowed(config) || !curlReady())
        return;
    KThreadPool::globalInstance()->start([url]() { performGet(url); });
}
