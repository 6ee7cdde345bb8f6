#include "settings/SecretStore.h"

#if TESSIVAR_HAVE_LIBSECRET

 #include <gio/gio.h>

 #include <cstdlib>
 #include <cstring>
 #include <vector>

// The Secret Service is spoken to directly over a private GDBus connection rather than through
// libsecret's shared session-bus connection: the shared one ends the whole process when the bus
// goes away (a host must not die with the user's keyring), and it is cached for the process, so a
// bus that changes is never seen again. Secrets travel with the "plain" algorithm over the local
// bus socket, as they do for every client that does not negotiate encryption.

namespace
{
constexpr const char* serviceName = "org.freedesktop.secrets";
constexpr const char* servicePath = "/org/freedesktop/secrets";
constexpr const char* serviceInterface = "org.freedesktop.Secret.Service";
constexpr const char* schemaName = "com.morlade.Tessivar.Password";

/** The session bus address, without ever autolaunching a bus. */
juce::String sessionBusAddress()
{
    if (const char* address = std::getenv ("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != 0)
        return juce::String::fromUTF8 (address);

    if (const char* runtime = std::getenv ("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0)
    {
        const auto socket = juce::File (juce::String::fromUTF8 (runtime)).getChildFile ("bus");
        if (socket.exists())
            return "unix:path=" + socket.getFullPathName();
    }
    return {};
}

/** One private connection to the session bus with an open "plain" session of the Secret Service.
    Lives for one call of SecretStore. */
class Connection
{
public:
    explicit Connection (SecretStore::Cancel* cancelIn = nullptr)
        : cancel (cancelIn), deadline (juce::Time::getMillisecondCounter() + (juce::uint32) SecretStore::timeoutMs)
    {
        const auto address = sessionBusAddress();
        if (address.isEmpty() || isCancelled())
            return;

        GError* error = nullptr;
        bus = g_dbus_connection_new_for_address_sync (
            address.toRawUTF8(),
            static_cast<GDBusConnectionFlags> (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                               | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, cancellable(), &error);
        g_clear_error (&error);
        if (bus == nullptr)
            return;
        g_dbus_connection_set_exit_on_close (bus, FALSE);

        // gnome-keyring notes a new caller only once its main loop has nothing else to do, and
        // aborts (ending the user's keyring for every application) when a caller's first request
        // needs that note before it is there; OpenSession does. ReadAlias needs none: it answers "/"
        // until the caller is known, so the connection asks it first, briefly again while it says
        // "/". A store with no default collection answers "/" throughout and costs a few tries.
        for (int attempt = 0; attempt < aliasAttempts && defaultCollection == "/"; ++attempt)
        {
            if (attempt > 0)
                juce::Thread::sleep (aliasRetryMs);
            auto* alias = call (servicePath, serviceInterface, "ReadAlias", g_variant_new ("(s)", "default"), G_VARIANT_TYPE ("(o)"));
            if (alias == nullptr)
                break; // a service that does not answer it is asked for the session all the same
            const gchar* path = nullptr;
            g_variant_get (alias, "(&o)", &path);
            defaultCollection = path;
            g_variant_unref (alias);
        }

        if (auto* reply = call (servicePath, serviceInterface, "OpenSession",
                                g_variant_new ("(sv)", "plain", g_variant_new_string ("")), G_VARIANT_TYPE ("(vo)")))
        {
            GVariant* output = nullptr;
            const gchar* path = nullptr;
            g_variant_get (reply, "(v&o)", &output, &path);
            session = path;
            g_variant_unref (output);
            g_variant_unref (reply);
        }
    }

    ~Connection()
    {
        deadline = juce::Time::getMillisecondCounter() + 1000; // closing gets a short while of its own
        if (session.isNotEmpty() && ! isCancelled())
            if (auto* reply = call (session, "org.freedesktop.Secret.Session", "Close", nullptr, nullptr))
                g_variant_unref (reply);
        if (bus != nullptr)
        {
            // A cancelled caller does not wait for the close to be flushed either.
            if (isCancelled())
                g_dbus_connection_close (bus, nullptr, nullptr, nullptr);
            else
                g_dbus_connection_close_sync (bus, nullptr, nullptr);
            g_object_unref (bus);
        }
    }

    bool isOpen() const { return session.isNotEmpty(); }

    /** A method call with a bounded wait; the reply (to unref) or null on any error. */
    GVariant* call (const juce::String& path, const char* interface, const char* method, GVariant* args,
                    const GVariantType* replyType)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (bus == nullptr || now >= deadline || isCancelled())
        {
            if (args != nullptr)
                g_variant_unref (g_variant_ref_sink (args));
            return nullptr;
        }
        GError* error = nullptr;
        auto* reply = g_dbus_connection_call_sync (bus, serviceName, path.toRawUTF8(), interface, method, args,
                                                   replyType, G_DBUS_CALL_FLAGS_NONE, (int) (deadline - now),
                                                   cancellable(), &error);
        g_clear_error (&error);
        return reply;
    }

    /** Unlocks what needs no prompt; false when unlocking would need the user. */
    bool unlock (GVariant* objects)
    {
        auto* reply = call (servicePath, serviceInterface, "Unlock", g_variant_new ("(@ao)", objects), G_VARIANT_TYPE ("(aoo)"));
        if (reply == nullptr)
            return false;
        const gchar* prompt = nullptr;
        GVariant* unlocked = nullptr;
        g_variant_get (reply, "(@ao&o)", &unlocked, &prompt);
        const bool ok = juce::String (prompt) == "/";
        g_variant_unref (unlocked);
        g_variant_unref (reply);
        return ok;
    }

    juce::String session;
    juce::String defaultCollection { "/" }; // the path the "default" alias names, or "/" for none

private:
    static constexpr int aliasAttempts = 10;
    static constexpr int aliasRetryMs = 5;

    bool isCancelled() const { return cancel != nullptr && cancel->isCancelled(); }
    GCancellable* cancellable() const { return cancel != nullptr ? static_cast<GCancellable*> (cancel->getHandle()) : nullptr; }

    SecretStore::Cancel* cancel;
    GDBusConnection* bus = nullptr;
    juce::uint32 deadline; // every call of one operation shares this bound

    JUCE_DECLARE_NON_COPYABLE (Connection)
};

GVariant* attributesFor (const juce::String& email)
{
    GVariantBuilder b;
    g_variant_builder_init (&b, G_VARIANT_TYPE ("a{ss}"));
    g_variant_builder_add (&b, "{ss}", "xdg:schema", schemaName);
    g_variant_builder_add (&b, "{ss}", "product", SecretStore::product);
    g_variant_builder_add (&b, "{ss}", "email", email.toRawUTF8());
    return g_variant_builder_end (&b);
}

/** The items holding this e-mail address's password; false when the store cannot be searched. */
bool findItems (Connection& c, const juce::String& email, juce::StringArray& items)
{
    auto* reply = c.call (servicePath, serviceInterface, "SearchItems", g_variant_new ("(@a{ss})", attributesFor (email)),
                          G_VARIANT_TYPE ("(aoao)"));
    if (reply == nullptr)
        return false;

    GVariant* unlocked = nullptr;
    GVariant* locked = nullptr;
    g_variant_get (reply, "(@ao@ao)", &unlocked, &locked);
    bool ok = true;
    if (g_variant_n_children (locked) > 0)
        ok = c.unlock (locked);

    for (auto* list : { unlocked, locked })
    {
        GVariantIter iter;
        g_variant_iter_init (&iter, list);
        const gchar* path = nullptr;
        while (g_variant_iter_next (&iter, "&o", &path))
            items.add (path);
    }
    g_variant_unref (unlocked);
    g_variant_unref (locked);
    g_variant_unref (reply);
    return ok;
}
} // namespace

SecretStore::Result SecretStore::store (const juce::String& email, const juce::String& password)
{
    Connection c;
    if (! c.isOpen())
        return Result::unavailable;

    const auto& collection = c.defaultCollection;
    if (collection == "/")
        return Result::unavailable; // no default collection; creating one needs the user

    GVariantBuilder properties;
    g_variant_builder_init (&properties, G_VARIANT_TYPE ("a{sv}"));
    g_variant_builder_add (&properties, "{sv}", "org.freedesktop.Secret.Item.Label",
                           g_variant_new_string ((juce::String (product) + " password for " + email).toRawUTF8()));
    g_variant_builder_add (&properties, "{sv}", "org.freedesktop.Secret.Item.Attributes", attributesFor (email));

    const auto* utf8 = password.toRawUTF8();
    auto* value = g_variant_new_fixed_array (G_VARIANT_TYPE_BYTE, utf8, std::strlen (utf8), 1);
    auto* noParameters = g_variant_new_fixed_array (G_VARIANT_TYPE_BYTE, nullptr, 0, 1);
    auto* secret = g_variant_new ("(o@ay@ays)", c.session.toRawUTF8(), noParameters, value, "text/plain; charset=utf8");

    auto* args = g_variant_ref_sink (g_variant_new ("(@a{sv}@(oayays)b)", g_variant_builder_end (&properties), secret, TRUE));
    auto* reply = c.call (collection, "org.freedesktop.Secret.Collection", "CreateItem", args, G_VARIANT_TYPE ("(oo)"));
    const gchar* collectionPath[] = { collection.toRawUTF8() };
    if (reply == nullptr && c.unlock (g_variant_new_objv (collectionPath, 1)))
        reply = c.call (collection, "org.freedesktop.Secret.Collection", "CreateItem", args, G_VARIANT_TYPE ("(oo)"));
    g_variant_unref (args);
    if (reply == nullptr)
        return Result::unavailable;

    const gchar* prompt = nullptr;
    const gchar* item = nullptr;
    g_variant_get (reply, "(&o&o)", &item, &prompt);
    const bool stored = juce::String (prompt) == "/" && juce::String (item) != "/";
    g_variant_unref (reply);
    return stored ? Result::ok : Result::unavailable;
}

SecretStore::Cancel::Cancel() : handle (g_cancellable_new()) {}

SecretStore::Cancel::~Cancel() { g_object_unref (static_cast<GCancellable*> (handle)); }

void SecretStore::Cancel::cancel()
{
    cancelled = true;
    g_cancellable_cancel (static_cast<GCancellable*> (handle));
}

SecretStore::Result SecretStore::lookup (const juce::String& email, juce::String& password, Cancel* cancel)
{
    password = {};
    Connection c (cancel);
    if (! c.isOpen())
        return Result::unavailable;

    juce::StringArray items;
    if (! findItems (c, email, items))
        return Result::unavailable;
    if (items.isEmpty())
        return Result::notFound;

    std::vector<const gchar*> paths;
    for (const auto& item : items)
        paths.push_back (item.toRawUTF8());
    auto* reply = c.call (servicePath, serviceInterface, "GetSecrets",
                          g_variant_new ("(@ao@o)", g_variant_new_objv (paths.data(), (gssize) paths.size()),
                                         g_variant_new_object_path (c.session.toRawUTF8())),
                          G_VARIANT_TYPE ("(a{o(oayays)})"));
    if (reply == nullptr)
        return Result::unavailable;

    auto result = Result::notFound;
    GVariant* secrets = g_variant_get_child_value (reply, 0);
    GVariantIter iter;
    g_variant_iter_init (&iter, secrets);
    const gchar* path = nullptr;
    GVariant* secret = nullptr;
    if (g_variant_iter_next (&iter, "{&o@(oayays)}", &path, &secret))
    {
        GVariant* bytes = g_variant_get_child_value (secret, 2);
        gsize length = 0;
        const auto* data = static_cast<const char*> (g_variant_get_fixed_array (bytes, &length, 1));
        password = juce::String::fromUTF8 (data, static_cast<int> (length));
        result = Result::ok;
        g_variant_unref (bytes);
        g_variant_unref (secret);
    }
    g_variant_unref (secrets);
    g_variant_unref (reply);
    return result;
}

SecretStore::Result SecretStore::remove (const juce::String& email)
{
    Connection c;
    if (! c.isOpen())
        return Result::unavailable;

    juce::StringArray items;
    if (! findItems (c, email, items))
        return Result::unavailable;

    for (const auto& item : items)
    {
        auto* reply = c.call (item, "org.freedesktop.Secret.Item", "Delete", nullptr, G_VARIANT_TYPE ("(o)"));
        if (reply == nullptr)
            return Result::unavailable;
        const gchar* prompt = nullptr;
        g_variant_get (reply, "(&o)", &prompt);
        const bool deleted = juce::String (prompt) == "/";
        g_variant_unref (reply);
        if (! deleted)
            return Result::unavailable;
    }
    return Result::ok;
}

#else

SecretStore::Result SecretStore::store (const juce::String&, const juce::String&)
{
    return Result::unavailable;
}

SecretStore::Cancel::Cancel() = default;
SecretStore::Cancel::~Cancel() = default;
void SecretStore::Cancel::cancel() { cancelled = true; }

SecretStore::Result SecretStore::lookup (const juce::String&, juce::String& password, Cancel*)
{
    password = {};
    return Result::unavailable;
}

SecretStore::Result SecretStore::remove (const juce::String&)
{
    return Result::unavailable;
}

#endif
