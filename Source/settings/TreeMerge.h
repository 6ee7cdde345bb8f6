#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <type_traits>
#include <vector>

/** Three-way merge of a file's tree: what changed from `base` (the version this process last
    read or wrote) to `local` (this process's version now) is done again on `target` (another
    version, usually the file as it is now, or this process's live tree), in place:

    - attributes: one that `local` set or changed is set on the target, one that `local` dropped
      is dropped; the others keep the target's values (another writer's keys stay);
    - children: a child that `local` added is put beside the neighbour it has there (else at
      the end), one it removed is removed from the target (the target's child equal to the
      removed one), one it changed replaces the target's child of the same tag and "name" in
      place. A container's children (`isContainer`)
      are merged one level further down instead, so two writers that each add an entry to one
      container keep both; a child without children of its own merges its attributes.

    Children are matched first by equal content, then by tag (letter case ignored) and "name" in
    order. Works on juce::XmlElement and juce::ValueTree (TreeMerge::apply). [any], no state. */
namespace TreeMerge
{
using IsContainer = std::function<bool (const juce::String& tag)>;

/** The node operations the merge needs; one specialisation per tree type. */
template <typename Node>
struct Ops;

template <>
struct Ops<juce::XmlElement*>
{
    using N = juce::XmlElement*;
    static int numChildren (N n) { return n->getNumChildElements(); }
    static N child (N n, int i) { return n->getChildElement (i); }
    static juce::String tag (N n) { return n->getTagName(); }
    static juce::String name (N n) { return n->getStringAttribute ("name"); }
    static bool same (N a, N b) { return a->isEquivalentTo (b, false); }
    static int numAttributes (N n) { return n->getNumAttributes(); }
    static juce::String attributeName (N n, int i) { return n->getAttributeName (i); }
    static bool has (N n, const juce::String& a) { return n->hasAttribute (a); }
    static juce::String get (N n, const juce::String& a) { return n->getStringAttribute (a); }
    static void set (N n, const juce::String& a, const juce::String& v) { n->setAttribute (a, v); }
    static void remove (N n, const juce::String& a) { n->removeAttribute (a); }
    static void insert (N parent, N source, int index) { parent->insertChildElement (new juce::XmlElement (*source), index); }
    static void replace (N target, N source) { *target = *source; }
    static void removeChild (N parent, N c) { parent->removeChildElement (c, true); }
};

template <>
struct Ops<juce::ValueTree>
{
    using N = juce::ValueTree;
    static int numChildren (const N& n) { return n.getNumChildren(); }
    static N child (const N& n, int i) { return n.getChild (i); }
    static juce::String tag (const N& n) { return n.getType().toString(); }
    static juce::String name (const N& n) { return n.getProperty ("name").toString(); }
    static bool same (const N& a, const N& b)
    {
        // Compared as the file holds them: as text.
        if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties()
            || a.getNumChildren() != b.getNumChildren())
            return false;
        for (int i = 0; i < a.getNumProperties(); ++i)
        {
            const auto key = a.getPropertyName (i);
            if (! b.hasProperty (key) || a[key].toString() != b[key].toString())
                return false;
        }
        for (int i = 0; i < a.getNumChildren(); ++i)
            if (! same (a.getChild (i), b.getChild (i)))
                return false;
        return true;
    }
    static int numAttributes (const N& n) { return n.getNumProperties(); }
    static juce::String attributeName (const N& n, int i) { return n.getPropertyName (i).toString(); }
    static bool has (const N& n, const juce::String& a) { return n.hasProperty (a); }
    static juce::String get (const N& n, const juce::String& a) { return n.getProperty (a).toString(); }
    static void set (N n, const juce::String& a, const juce::String& v) { n.setProperty (a, v, nullptr); }
    static void remove (N n, const juce::String& a) { n.removeProperty (a, nullptr); }
    static void insert (N parent, const N& source, int index) { parent.addChild (source.createCopy(), index, nullptr); }
    static void replace (N target, const N& source) { target.copyPropertiesAndChildrenFrom (source, nullptr); }
    static void removeChild (N parent, const N& c) { parent.removeChild (c, nullptr); }
};

template <typename Node>
void merge (const Node& base, const Node& local, Node target, const IsContainer& isContainer);

namespace detail
{
template <typename Node>
bool sameKey (const Node& a, const Node& b)
{
    using O = Ops<Node>;
    return O::tag (a).equalsIgnoreCase (O::tag (b)) && O::name (a) == O::name (b);
}

template <typename Node>
int findIn (const Node& parent, const std::function<bool (const Node&)>& match)
{
    using O = Ops<Node>;
    for (int i = 0; i < O::numChildren (parent); ++i)
        if (match (O::child (parent, i)))
            return i;
    return -1;
}

/** Puts a copy of local's child `l` into the target beside the same neighbour it has in local:
    after its previous sibling, else before its next one, else at the end. */
template <typename Node>
void insertBeside (const Node& local, int l, Node target)
{
    using O = Ops<Node>;
    // The sibling's match in the target: among equal entries, the one of the same rank.
    const auto find = [&] (int i) {
        if (i < 0 || i >= O::numChildren (local))
            return -1;
        const auto sibling = O::child (local, i);
        int rank = 0;
        for (int j = 0; j < i; ++j)
            if (O::same (O::child (local, j), sibling))
                ++rank;
        int found = -1;
        for (int t = 0; t < O::numChildren (target) && rank >= 0; ++t)
            if (O::same (O::child (target, t), sibling))
            {
                found = t;
                --rank;
            }
        return found;
    };
    int index = -1;
    if (const int previous = find (l - 1); previous >= 0)
        index = previous + 1;
    else if (const int next = find (l + 1); next >= 0)
        index = next;
    O::insert (target, O::child (local, l), index);
}

template <typename Node>
void mergeAttributes (const Node& base, const Node& local, Node target)
{
    using O = Ops<Node>;
    for (int i = 0; i < O::numAttributes (local); ++i)
    {
        const auto a = O::attributeName (local, i);
        if (! O::has (base, a) || O::get (base, a) != O::get (local, a))
            O::set (target, a, O::get (local, a));
    }
    juce::StringArray dropped;
    for (int i = 0; i < O::numAttributes (base); ++i)
        if (! O::has (local, O::attributeName (base, i)))
            dropped.add (O::attributeName (base, i));
    for (const auto& a : dropped)
        O::remove (target, a);
}
} // namespace detail

template <typename Node>
void merge (const Node& base, const Node& local, Node target, const IsContainer& isContainer)
{
    using O = Ops<Node>;
    detail::mergeAttributes (base, local, target);

    const int nb = O::numChildren (base), nl = O::numChildren (local);
    std::vector<int> pairOfLocal ((size_t) nl, -1);
    std::vector<bool> baseTaken ((size_t) nb, false);
    std::vector<bool> unchanged ((size_t) nl, false);

    // Equal content first, then the same tag and name: an unchanged, then a changed child.
    for (int pass = 0; pass < 2; ++pass)
        for (int l = 0; l < nl; ++l)
        {
            if (pairOfLocal[(size_t) l] >= 0)
                continue;
            const auto lc = O::child (local, l);
            for (int b = 0; b < nb; ++b)
            {
                if (baseTaken[(size_t) b])
                    continue;
                const auto bc = O::child (base, b);
                if (pass == 0 ? O::same (bc, lc) : detail::sameKey (bc, lc))
                {
                    baseTaken[(size_t) b] = true;
                    pairOfLocal[(size_t) l] = b;
                    unchanged[(size_t) l] = pass == 0;
                    break;
                }
            }
        }

    // Removed children first, found in the target by their content.
    for (int b = 0; b < nb; ++b)
    {
        if (baseTaken[(size_t) b])
            continue;
        const auto bc = O::child (base, b);
        const int t = detail::findIn<Node> (target, [&] (const Node& c) { return O::same (c, bc); });
        if (t >= 0)
            O::removeChild (target, O::child (target, t));
    }

    for (int l = 0; l < nl; ++l)
    {
        if (unchanged[(size_t) l])
            continue;
        const auto lc = O::child (local, l);
        const bool mergeInside = isContainer (O::tag (lc)) || O::numChildren (lc) == 0;
        if (pairOfLocal[(size_t) l] >= 0)
        {
            const auto bc = O::child (base, pairOfLocal[(size_t) l]);
            int t = detail::findIn<Node> (target, [&] (const Node& c) { return O::same (c, bc); });
            if (t < 0)
                t = detail::findIn<Node> (target, [&] (const Node& c) { return detail::sameKey (c, lc); });
            if (t < 0)
                detail::insertBeside (local, l, target);
            else if (mergeInside && (isContainer (O::tag (lc)) || O::numChildren (bc) == 0))
                merge (bc, lc, O::child (target, t), isContainer);
            else
                O::replace (O::child (target, t), lc);
            continue;
        }

        // Added: into the target's container of the same tag and name when there is one.
        const int t = isContainer (O::tag (lc))
                          ? detail::findIn<Node> (target, [&] (const Node& c) { return detail::sameKey (c, lc); })
                          : -1;
        if (t < 0)
        {
            detail::insertBeside (local, l, target);
            continue;
        }
        if constexpr (std::is_same_v<Node, juce::ValueTree>)
            merge (juce::ValueTree (O::tag (lc)), lc, O::child (target, t), isContainer);
        else
        {
            juce::XmlElement empty (O::tag (lc));
            merge<Node> (&empty, lc, O::child (target, t), isContainer);
        }
    }
}

/** Applies local's changes from base on target (see above). A null base counts as empty. */
inline void apply (const juce::XmlElement* base, const juce::XmlElement& local, juce::XmlElement& target,
                   const IsContainer& isContainer)
{
    juce::XmlElement empty (local.getTagName());
    merge<juce::XmlElement*> (const_cast<juce::XmlElement*> (base != nullptr ? base : &empty),
                              const_cast<juce::XmlElement*> (&local), &target, isContainer);
}

inline void apply (const juce::ValueTree& base, const juce::ValueTree& local, juce::ValueTree& target,
                   const IsContainer& isContainer)
{
    merge<juce::ValueTree> (base.isValid() ? base : juce::ValueTree (local.getType()), local, target, isContainer);
}
} // namespace TreeMerge
