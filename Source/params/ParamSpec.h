#pragma once

#include <cstddef>

/** One host parameter of an equipment model, as a row of the model's parameter table.
    The row's position in its table is the control id that the server knows the control by.
    Rows are plain constant data, owned by the model's translation unit for the program's lifetime. */
struct ParamSpec
{
    enum Kind
    {
        Int,   ///< juce::AudioParameterInt: whole numbers from 0 to the maximum
        Float  ///< juce::AudioParameterFloat: linear from 0 to the maximum in steps of 0.01
    };

    /** The control's name: the parameter's name is the unit key (or the table's name prefix),
        a colon, a blank and this text, kept exactly as written, trailing blanks included. */
    const char* control;
    Kind kind;
    float maximum;
    float defaultValue;
};

/** The parameter table of one model: which keys get it and how their names begin.
    Refers to constant rows that live for the program's lifetime; owns nothing. */
struct ModelParamList
{
    /** The model id; unit n's key is the model id, an underscore and n. */
    const char* modelId;
    /** 1, or 2 for a model whose unit 2 repeats unit 1's list under its own key. */
    int numUnits;
    const ParamSpec* rows;
    std::size_t numRows;
    /** When set, names begin with this text in place of the unit key. */
    const char* namePrefix = nullptr;
};

/** Builds a ModelParamList over a whole constant table. */
template <std::size_t N>
constexpr ModelParamList makeParamList (const char* modelId, int numUnits, const ParamSpec (&rows)[N],
                                        const char* namePrefix = nullptr)
{
    return { modelId, numUnits, rows, N, namePrefix };
}
