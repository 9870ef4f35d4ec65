/*
 * Construction saves and clears the listed proxy variables, then sets the given ones; destruction
 * puts the saved values back, so an instance must outlive the code that reads them.
 */
#pragma once
// The proxy variables of the environment, set for one test and put back afterwards.
#include <initializer_list>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QList>

namespace tvn::testing {

class ProxyEnvironment {
public:
    explicit ProxyEnvironment(std::initializer_list<std::pair<const char *, QByteArray>> values)
    {
        for (const char *name : kNames) {
            // nullopt marks a variable that was unset, which the destructor unsets again instead
            // of writing a value.
            m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            qunsetenv(name);
        }
        // Runs after the clearing, or the loop above would wipe these values.
        for (const auto &[name, value] : values)
            qputenv(name, value);
    }
    ~ProxyEnvironment()
    {
        for (const auto &[name, value] : m_saved)
            value ? qputenv(name, *value) : qunsetenv(name);
    }

private:
    static constexpr const char *kNames[] = {"http_proxy", "https_proxy", "no_proxy",
                                             "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY"};
    QList<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};

}  // namespace tvn::testing
