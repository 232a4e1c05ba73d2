// XDG backend: the Background request of the desktop portal over a private GDBus connection to the
// session bus, answered through the Request object's Response signal, and the Flatpak sandbox
// check. Leaves out the parent window, which the toolkit alone knows: the desktop's question
// then stands on its own.
#include "platform/xdg/BackgroundPortal.h"

#include <gio/gio.h>

#include <memory>
#include <sys/stat.h>
#include <utility>

namespace platform::xdg {
namespace {

std::filesystem::path sandboxRoot = "/";
std::string autostartReason;
AnswerWait installedWait;

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* requestInterface = "org.freedesktop.portal.Request";
// The folder that Flatpak puts every sandboxed program in; /app/bin is on the sandbox's PATH.
const std::filesystem::path sandboxPrograms = "/app/bin";

struct ObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};
struct StringRelease {
    void operator()(gchar* text) const { g_free(text); }
};
using Connection = std::unique_ptr<GDBusConnection, ObjectRelease>;
using Cancellable = std::unique_ptr<GCancellable, ObjectRelease>;
using Error = std::unique_ptr<GError, ErrorRelease>;

// One request and its answer. Shared with GDBus's callbacks, which may come after the wait ends.
struct Exchange {
    Connection connection;
    Cancellable cancellable{g_cancellable_new()};
    bool autostart = false;
    std::string handle;
    guint subscription = 0;
    bool finished = false;
    BackgroundAnswer answer = BackgroundAnswer::noAnswer;
};
using SharedExchange = std::shared_ptr<Exchange>;

void releaseHolder(gpointer holder) {
    delete static_cast<SharedExchange*>(holder);
}

Exchange& exchangeOf(gpointer holder) {
    return **static_cast<SharedExchange*>(holder);
}

// A connection of the request's own, so that nothing stays open once it is answered and a bus
// that goes away does not end the program, as it would through GIO's shared connection.
Connection connectToSessionBus() {
    GError* rawError = nullptr;
    const std::unique_ptr<gchar, StringRelease> address(
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &rawError));
    Error error(rawError);
    if (!address)
        return Connection();
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &rawError);
    error.reset(rawError);
    return Connection(connection);
}

// The handle the portal gives the request: the caller's unique name without ':' and with '_' for
// '.', then the caller's token. Known before the call, so the answer cannot come unheard.
std::string requestHandle(GDBusConnection* connection, const std::string& token) {
    std::string sender = g_dbus_connection_get_unique_name(connection);
    if (sender.starts_with(':'))
        sender.erase(0, 1);
    for (char& character : sender)
        if (character == '.')
            character = '_';
    return std::string(portalPath) + "/request/" + sender + "/" + token;
}

// Unguessable, as the portal asks, so that no other client can stand in for the request.
std::string uniqueToken() {
    return "platform_" + std::to_string(g_random_int()) + "_" + std::to_string(g_random_int());
}

void onResponse(GDBusConnection* /*connection*/, const gchar* /*sender*/, const gchar* /*path*/,
                const gchar* /*interface*/, const gchar* /*signal*/, GVariant* parameters,
                gpointer holder) {
    Exchange& exchange = exchangeOf(holder);
    if (exchange.finished || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})")))
        return;
    guint32 response = 0;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    // Of any other type it is no answer about autostart, as if it were left out.
    bool autostart = exchange.autostart;
    if (GVariant* reported = g_variant_lookup_value(results, "autostart", G_VARIANT_TYPE_BOOLEAN)) {
        autostart = g_variant_get_boolean(reported) != FALSE;
        g_variant_unref(reported);
    }
    g_variant_unref(results);
    // 0 is success, 1 the user's no, 2 any other end; a success that reports autostart otherwise
    // than asked did not do it.
    exchange.answer = response == 0 && autostart == exchange.autostart ? BackgroundAnswer::granted
                                                                       : BackgroundAnswer::declined;
    exchange.finished = true;
}

void subscribe(Exchange& exchange, const SharedExchange& shared) {
    exchange.subscription = g_dbus_connection_signal_subscribe(
        exchange.connection.get(), portalName, requestInterface, "Response",
        exchange.handle.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onResponse,
        new SharedExchange(shared), releaseHolder);
}

void onReply(GObject* source, GAsyncResult* result, gpointer holder) {
    const std::unique_ptr<SharedExchange> shared(static_cast<SharedExchange*>(holder));
    Exchange& exchange = **shared;
    GError* rawError = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &rawError);
    const Error error(rawError);
    // A reply after the wait has given up opens nothing more.
    if (!reply || exchange.finished) {
        exchange.finished = true;
        if (reply)
            g_variant_unref(reply);
        return;
    }
    const gchar* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    // A portal that names the request otherwise is listened to there instead.
    if (exchange.handle != handle) {
        g_dbus_connection_signal_unsubscribe(exchange.connection.get(), exchange.subscription);
        exchange.handle = handle;
        subscribe(exchange, *shared);
    }
    g_variant_unref(reply);
}

GVariant* requestParameters(const std::string& token, bool autostart,
                            const std::vector<std::string>& commandLine) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    // The reason asks to be started; turning that off needs none.
    if (autostart && !autostartReason.empty())
        g_variant_builder_add(&options, "{sv}", "reason",
                              g_variant_new_string(autostartReason.c_str()));
    g_variant_builder_add(&options, "{sv}", "autostart", g_variant_new_boolean(autostart));
    GVariantBuilder words;
    g_variant_builder_init(&words, G_VARIANT_TYPE_STRING_ARRAY);
    for (const std::string& word : commandLine)
        g_variant_builder_add(&words, "s", word.c_str());
    g_variant_builder_add(&options, "{sv}", "commandline", g_variant_builder_end(&words));
    return g_variant_new("(sa{sv})", "", &options);
}

} // namespace

bool inFlatpakSandbox() {
    struct stat status {};
    return ::stat((sandboxRoot / ".flatpak-info").c_str(), &status) == 0;
}

SandboxRootOverride::SandboxRootOverride(std::filesystem::path root)
    : previous_(std::exchange(sandboxRoot, std::move(root))) {}

SandboxRootOverride::~SandboxRootOverride() {
    sandboxRoot = std::move(previous_);
}

std::vector<std::string> sandboxCommandLine(const std::string& programPath) {
    const std::filesystem::path path(programPath);
    if (path.parent_path() == sandboxPrograms)
        return {path.filename().string()};
    return {programPath};
}

void setAutostartReason(std::string reason) {
    autostartReason = std::move(reason);
}

void setAnswerWait(AnswerWait wait) {
    installedWait = std::move(wait);
}

void waitInMainContext(const std::function<bool()>& answered, std::chrono::milliseconds bound) {
    GMainContext* context = g_main_context_ref_thread_default();
    bool expired = false;
    GSource* deadline = g_timeout_source_new(static_cast<guint>(bound.count()));
    g_source_set_callback(
        deadline,
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired, nullptr);
    g_source_attach(deadline, context);
    while (!answered() && !expired)
        g_main_context_iteration(context, TRUE);
    g_source_destroy(deadline);
    g_source_unref(deadline);
    g_main_context_unref(context);
}

BackgroundAnswer requestAutostart(bool autostart, const std::vector<std::string>& commandLine) {
    auto exchange = std::make_shared<Exchange>();
    exchange->connection = connectToSessionBus();
    if (!exchange->connection)
        return BackgroundAnswer::noAnswer;
    exchange->autostart = autostart;
    const std::string token = uniqueToken();
    exchange->handle = requestHandle(exchange->connection.get(), token);
    subscribe(*exchange, exchange);
    g_dbus_connection_call(exchange->connection.get(), portalName, portalPath,
                           "org.freedesktop.portal.Background", "RequestBackground",
                           requestParameters(token, autostart, commandLine), G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NONE,
                           static_cast<int>(std::chrono::milliseconds(answerBound).count()),
                           exchange->cancellable.get(), onReply, new SharedExchange(exchange));

    const auto answered = [&exchange] { return exchange->finished; };
    if (installedWait)
        installedWait(answered, answerBound);
    else
        waitInMainContext(answered, answerBound);

    if (!exchange->finished) {
        g_cancellable_cancel(exchange->cancellable.get());
        // The desktop's question, if it asks one, goes away with the request. Sent after the
        // request on the same connection, so it comes after it even before the reply is in.
        g_dbus_connection_call(exchange->connection.get(), portalName, exchange->handle.c_str(),
                               requestInterface, "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
                               -1, nullptr, nullptr, nullptr);
    }
    exchange->finished = true;
    g_dbus_connection_signal_unsubscribe(exchange->connection.get(), exchange->subscription);
    // Sends what is queued (the Close) before the connection goes.
    g_dbus_connection_flush_sync(exchange->connection.get(), nullptr, nullptr);
    g_dbus_connection_close(exchange->connection.get(), nullptr, nullptr, nullptr);
    return exchange->answer;
}

} // namespace platform::xdg
