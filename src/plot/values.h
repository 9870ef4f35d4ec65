#pragma once
// Read-only float values that several holders share without a copy: a line's data and the sheet
// column it was drawn from. Nothing writes through it; new data replace the whole array, so a
// holder that edits its own values (the sheet copies its cells out before a write) never changes
// what a drawing holds.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

namespace tvn::plot {

class SharedValues {
public:
    SharedValues() = default;
    // Takes the vector over (no copy of its elements).
    SharedValues(std::vector<double> v)  // NOLINT(google-explicit-constructor): a vector is a value array
    {
        if (v.empty())
            return;
        auto owned = std::make_shared<const std::vector<double>>(std::move(v));
        m_p = owned->data();
        m_n = owned->size();
        m_owner = std::move(owned);
    }
    SharedValues(std::initializer_list<double> v) : SharedValues(std::vector<double>(v)) {}
    template <std::input_iterator It> SharedValues(It first, It last) : SharedValues(std::vector<double>(first, last))
    {
    }
    // The elements `v` of a buffer that `owner` keeps alive.
    SharedValues(std::shared_ptr<const void> owner, std::span<const double> v)
        : m_owner(std::move(owner)), m_p(v.data()), m_n(v.size())
    {
    }

    std::size_t size() const { return m_n; }
    bool empty() const { return m_n == 0; }
    const double *data() const { return m_p; }
    const double &operator[](std::size_t i) const { return m_p[i]; }
    const double *begin() const { return m_p; }
    const double *end() const { return m_p + m_n; }
    const double &front() const { return m_p[0]; }
    const double &back() const { return m_p[m_n - 1]; }
    std::span<const double> span() const { return {m_p, m_n}; }
    operator std::span<const double>() const { return span(); }  // NOLINT(google-explicit-constructor)
    std::vector<double> toVector() const { return {begin(), end()}; }

    // element by element, as vectors compare
    friend bool operator==(const SharedValues &a, const SharedValues &b)
    {
        return std::ranges::equal(a.span(), b.span());
    }
    friend bool operator==(const SharedValues &a, const std::vector<double> &b)
    {
        return std::ranges::equal(a.span(), b);
    }

private:
    std::shared_ptr<const void> m_owner;
    const double *m_p = nullptr;
    std::size_t m_n = 0;
};

}  // namespace tvn::plot
