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
#include <dlfcn.h>

#include <memory>
#include <type_traits>

namespace {

constexpr long kRequestTimeoutMs = 20000;

// libcurl and the TLS, Kerberos and LDAP libraries it brings are loaded when the first usage
// record is sent, not with the module: most runs send none, and loading them costs every
// process some milliseconds.
struct Curl
{
    CURLcode (*globalInit)(long);
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyPerform)(CURL*);
    void (*easyCleanup)(CURL*);
};

const Curl* loadCurl()
{
    static Curl curl;
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    const auto symbol = [library](const char* name, auto* out) {
        *out = reinterpret_cast<std::remove_pointer_t<decltype(out)>>(dlsym(library, name));
        return *out != nullptr;
    };
    if (!symbol("curl_global_init", &curl.globalInit) ||
        !symbol("curl_easy_init", &curl.easyInit) ||
        !symbol("curl_easy_setopt", &curl.easySetopt) ||
        !symbol("curl_easy_perform", &curl.easyPerform) ||
        !symbol("curl_easy_cleanup", &curl.easyCleanup))
        return nullptr; // the library stays loaded: nothing else may use it either
    return &curl;
}

// libcurl, once curl_global_init has run; null when it cannot be loaded. curl_global_init is not
// safe to race with other curl use, so it runs once, on the GUI thread, before the first job
// exists. There is no matching cleanup: a job may still run when the module goes away.
const Curl* curlReady()
{
    static const Curl* const ready = [] {
        const Curl* curl = loadCurl();
        return curl && curl->globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK ? curl : nullptr;
    }();
    return ready;
}

size_t discardBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

struct CurlEasyDeleter
{
    const Curl* curl;
    void operator()(CURL* handle) const { curl->easyCleanup(handle); }
};

bool restrictToHttp(const Curl& curl, CURL* handle)
{
#if LIBCURL_VERSION_NUM >= 0x075500 // 7.85 replaced the bit mask by a list
    return curl.easySetopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
#else
    return curl.easySetopt(handle, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)) ==
           CURLE_OK;
#endif
}

// Runs on a pool thread; the answer does not matter.
void performGet(const Curl& curl, const QByteArray& url)
{
    std::unique_ptr<CURL, CurlEasyDeleter> easy(curl.easyInit(), CurlEasyDeleter{&curl});
    if (!easy)
        return;
    CURL* handle = easy.get();
    if (!restrictToHttp(curl, handle))
        return;
    curl.easySetopt(handle, CURLOPT_URL, url.constData());
    curl.easySetopt(handle, CURLOPT_HTTPGET, 1L);
    curl.easySetopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easySetopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl.easySetopt(handle, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
    curl.easySetopt(handle, CURLOPT_WRITEFUNCTION, discardBody);
    curl.easyPerform(handle);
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

    const Curl* curl = collectionAllowed(config) ? curlReady() : nullptr;
    if (!curl)
        return;
    KThreadPool::globalInstance()->start([curl, url]() { performGet(*curl, url); });
}
