/*
 * Reads, writes and deletes text secrets through libsecret's blocking calls. Each operation first
 * builds a Schema, which turns the Qt strings into the C schema and hash table libsecret expects,
 * and keeps it on the stack until the call returns. Failures come back as a GError, which raise()
 * turns into a PlatformError; problemOf() later sorts such an error by its domain and code. No
 * state is shared between calls.
 */
#include "Platform/SecretService.h"

#include "Platform/PlatformError.h"

#include <QByteArrayList>

#include <memory>

// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace velmora::SecretService {

namespace {

// A SecretSchema with its strings kept alive for the calls that use it.
class Schema {
public:
    // The schema and the table only borrow pointers into m_name, m_names and m_values, so these
    // must not change once the constructor has run. That is also why copying is deleted: a copy
    // would point into the strings of the original.
    Schema(const QString& name, const Attributes& attributes) : m_name(name.toUtf8())
    {
        m_schema.name = m_name.constData();
        m_schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        int i = 0;
        // SecretSchema has 32 attribute slots. Stopping at 31 keeps one for the null name that
        // ends the list: with two attributes, slots 0 and 1 are filled and slot 2 ends it.
        for (auto it = attributes.cbegin(); it != attributes.cend() && i < 31; ++it, ++i) {
            m_names.append(it.key().toUtf8());
            m_values.append(it.value().toUtf8());
        }
        for (int j = 0; j < m_names.size(); ++j)
            m_schema.attributes[j] = {m_names[j].constData(), SECRET_SCHEMA_ATTRIBUTE_STRING};
        m_schema.attributes[m_names.size()] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        // Made without destroy functions, so releasing the table frees none of the strings.
        m_table = g_hash_table_new(g_str_hash, g_str_equal);
        for (int j = 0; j < m_names.size(); ++j)
            g_hash_table_insert(m_table, const_cast<char*>(m_names[j].constData()),
                                const_cast<char*>(m_values[j].constData()));
    }
    ~Schema() { g_hash_table_unref(m_table); }
    Schema(const Schema&) = delete;
    Schema& operator=(const Schema&) = delete;

    const SecretSchema* schema() const { return &m_schema; }
    GHashTable* attributes() const { return m_table; }

private:
    QByteArray m_name;
    QByteArrayList m_names;
    QByteArrayList m_values;
    SecretSchema m_schema = {};
    GHashTable* m_table = nullptr;
};

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

// Takes ownership of the error. The exception copies domain and message into QStrings before
// unwinding frees the GError.
[[noreturn]] void raise(GError* error)
{
    std::unique_ptr<GError, ErrorFree> owned(error);
    throw PlatformError(QString::fromUtf8(g_quark_to_string(error->domain)), error->code,
                        QString::fromUtf8(error->message));
}

} // namespace

std::optional<QString> lookup(const QString& schemaName, const Attributes& attributes)
{
    const Schema schema(schemaName, attributes);
    GError* error = nullptr;
    gchar* secret = secret_password_lookupv_sync(schema.schema(), schema.attributes(), nullptr, &error);
    if (error)
        raise(error);
    // No secret and no error means that nothing matched.
    if (!secret)
        return std::nullopt;
    const QByteArray bytes(secret);
    secret_password_free(secret);
    // fromUtf8() would silently put replacement characters in place of invalid bytes, so a damaged
    // secret counts as absent instead.
    if (!g_utf8_validate(bytes.constData(), bytes.size(), nullptr))
        return std::nullopt;
    return QString::fromUtf8(bytes);
}

void store(const QString& schemaName, const Attributes& attributes, const QString& label, const QString& secret)
{
    const Schema schema(schemaName, attributes);
    const QByteArray secretBytes = secret.toUtf8();
    GError* error = nullptr;
    // Without SECRET_SEARCH_ALL at most one item is returned, so only the first match is updated.
    GList* items = secret_service_search_sync(nullptr, schema.schema(), schema.attributes(), SECRET_SEARCH_UNLOCK,
                                              nullptr, &error);
    if (error)
        raise(error);
    if (items) {
        auto* item = static_cast<SecretItem*>(items->data);
        SecretValue* value = secret_value_new(secretBytes.constData(), secretBytes.size(), "text/plain");
        // Sets the secret alone, which leaves the item's label and attributes as they were.
        secret_item_set_secret_sync(item, value, nullptr, &error);
        secret_value_unref(value);
        // The list and its items are freed before the error is raised, because raise() does not
        // return.
        g_list_free_full(items, g_object_unref);
        if (error)
            raise(error);
        return;
    }
    secret_password_storev_sync(schema.schema(), schema.attributes(), SECRET_COLLECTION_DEFAULT,
                                label.toUtf8().constData(), secretBytes.constData(), nullptr, &error);
    if (error)
        raise(error);
}

Problem problemOf(const PlatformError& error)
{
    const QByteArray domain = error.domain().toUtf8();
    // PlatformError carries the domain as text, and GLib compares domains as quarks. A result of 0
    // means that no library in this process has registered that name, so it can be none of the
    // domains below.
    const GQuark quark = g_quark_try_string(domain.constData());
    if (quark == 0)
        return Problem::refused;
    if (quark == SECRET_ERROR && error.code() == SECRET_ERROR_IS_LOCKED)
        return Problem::locked;
    // The bus itself is missing (G_IO_ERROR), or nobody answers for the
    // service's name on it. Other D-Bus errors come from the service.
    if (quark == G_IO_ERROR)
        return Problem::unreachable;
    if (quark == G_DBUS_ERROR) {
        switch (error.code()) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND: return Problem::unreachable;
        default: return Problem::refused;
        }
    }
    return Problem::refused;
}

void clear(const QString& schemaName, const Attributes& attributes)
{
    const Schema schema(schemaName, attributes);
    GError* error = nullptr;
    // The returned boolean only tells whether something was removed; failure shows in the error
    // alone.
    secret_password_clearv_sync(schema.schema(), schema.attributes(), nullptr, &error);
    if (error)
        raise(error);
}

} // namespace velmora::SecretService
