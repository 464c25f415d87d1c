#pragma once

#include <juce_core/juce_core.h>

/** A walk over a JSON text, made before JUCE's parser reads it, that finds what that parser or
    the conversion into a value tree cannot take safely or in reasonable time:
    - bytes that are not UTF-8, which JUCE's string code steps past the end of;
    - nesting deeper than maxNesting levels (the parser recurses once per level); strings are
      skipped by the parser's own rules, single-quoted ones included, so no bracket hides in
      one or escapes from one;
    - a number whose digits before its point overflow the parser's 64-bit integer (which
      JsonTextRewrite writes otherwise first), or whose exponent overflows its int, and a minus
      sign followed by anything but a digit, which the parser reads as a digit all the same;
    - an array of more than maxArrayValues values (neither objects nor arrays): each becomes
      a numbered property of the array's own tree, and a tree finds a property by a search
      through the ones before it, so their cost grows with the square of their count in one
      array. Values of different arrays are not added together, so a reply of many results
      with a few tags each is read;
    - an object of more than maxObjectMembers members, for the same reason: the parser's
      object and then the tree search the members before each one they add. Members of
      different objects are not added together either;
    - more than maxSearchSteps steps of those searches in all the arrays and objects together
      (an array of n values takes n (n + 1) / 2), so that a text of many arrays or objects
      each as full as it may be is refused rather than read for seconds.

    What the walk lets through, JUCE's parser reads within these bounds or refuses; text after
    the parser would have stopped may be refused all the same. Any thread. */
struct JsonTextCheck
{
    /** Empty when the text may go to JUCE's parser; otherwise what is wrong with it, as a
        clause that follows "a text that" ("is not UTF-8 text", "nests deeper than ..."). */
    static juce::String whyRefused (const juce::String& text);

    /** The service's replies nest a few levels. */
    static constexpr int maxNesting = 256;

    /** The service's replies list a few hundred names or points in one array at most. */
    static constexpr int maxArrayValues = 10000;

    /** The service's objects hold a few dozen fields. */
    static constexpr int maxObjectMembers = 10000;

    /** As many steps as four arrays of maxArrayValues values take. */
    static constexpr juce::int64 maxSearchSteps = juce::int64 (2) * maxArrayValues * (maxArrayValues + 1);
};
