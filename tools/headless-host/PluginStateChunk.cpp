/*
 * Takes a host state apart layer by layer in parse(), keeping what surrounds the plug-in's XML, so
 * that build() can wrap the edited XML or a replacement block in the same layers. Both work on the
 * same members, so build() needs a successful parse() first. Sizes and tags are checked before the
 * bytes behind them are read, and the first layer that doesn't fit ends the parse with an error
 * text.
 */
#include "PluginStateChunk.h"

namespace
{
constexpr size_t vstwHeaderSize = 16;
constexpr size_t bankBlockSize = 160;
constexpr size_t bankByteSizeOffset = 4;
constexpr size_t bankDataSizeOffset = 156;
constexpr juce::uint32 xmlMagic = 0x21324356; // "VC2!" read little-endian

// Only the jassert in build() calls this, and release builds compile that away, hence
// maybe_unused.
[[maybe_unused]] juce::uint32 readBigEndian (const juce::MemoryBlock& block, size_t offset)
{
    return juce::ByteOrder::bigEndianInt (static_cast<const char*> (block.getData()) + offset);
}

void writeBigEndian (juce::MemoryBlock& block, size_t offset, juce::uint32 value)
{
    auto* p = static_cast<juce::uint8*> (block.getData()) + offset;
    p[0] = (juce::uint8) (value >> 24);
    p[1] = (juce::uint8) (value >> 16);
    p[2] = (juce::uint8) (value >> 8);
    p[3] = (juce::uint8) value;
}

// The size is tested first, so a stream too short for the tag gives false and is never read past
// its end.
bool hasTag (const juce::MemoryBlock& block, size_t offset, const char* tag)
{
    return block.getSize() >= offset + 4 && std::memcmp (static_cast<const char*> (block.getData()) + offset, tag, 4) == 0;
}
} // namespace

juce::String PluginStateChunk::parse (const juce::MemoryBlock& hostState)
{
    hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (hostXml == nullptr || ! hostXml->hasTagName ("VST3PluginState"))
        return "the host state is not a VST3 plug-in state";

    auto* component = hostXml->getChildByName ("IComponent");
    juce::MemoryBlock stream;
    if (component == nullptr || ! stream.fromBase64Encoding (component->getAllSubText()))
        return "the host state has no component state";

    // Stays 0 when the stream is the chunk alone; with the bank in front the chunk starts at 16 +
    // 160 = 176.
    size_t chunkStart = 0;
    streamHead.reset();
    if (hasTag (stream, 0, "VstW"))
    {
        chunkStart = vstwHeaderSize + bankBlockSize;
        if (stream.getSize() < chunkStart || ! hasTag (stream, vstwHeaderSize, "CcnK") || ! hasTag (stream, vstwHeaderSize + 8, "FBCh"))
            return "the component state has no chunk bank";
        streamHead.append (stream.getData(), chunkStart);
    }

    if (stream.getSize() < chunkStart + 8)
        return "the component state is too short";
    const auto* chunk = static_cast<const char*> (stream.getData()) + chunkStart;
    const auto chunkSize = stream.getSize() - chunkStart;
    if (juce::ByteOrder::littleEndianInt (chunk) != xmlMagic)
        return "the plug-in's chunk is not binary XML";

    // The check above guarantees 8 bytes, so chunkSize - 8 cannot wrap around.
    const auto textLength = (size_t) juce::ByteOrder::littleEndianInt (chunk + 4);
    if (textLength > chunkSize - 8)
        return "the plug-in's XML runs past its chunk";
    pluginXml = juce::AudioProcessor::getXmlFromBinary (chunk, (int) std::min (chunkSize, textLength + 9));
    if (pluginXml == nullptr)
        return "the plug-in's XML does not parse";

    // 8 header bytes, the text and its zero: a text of 100 bytes in a chunk of 300 puts the tail
    // at 109 and leaves 191 bytes in it. The min covers a chunk that ends without the zero.
    const auto tailStart = std::min (chunkSize, textLength + 9); // the text's terminating zero
    chunkTail.replaceAll (chunk + tailStart, chunkSize - tailStart);
    pluginBlock.replaceAll (chunk, tailStart);
    blockReplaced = false;
    return {};
}

void PluginStateChunk::replacePluginBlock (const juce::MemoryBlock& bytes)
{
    pluginBlock = bytes;
    blockReplaced = true;
}

juce::MemoryBlock PluginStateChunk::build() const
{
    jassert (hostXml != nullptr && pluginXml != nullptr);

    juce::MemoryBlock chunk;
    if (blockReplaced)
        chunk = pluginBlock;
    else
        juce::AudioProcessor::copyXmlToBinary (*pluginXml, chunk);
    chunk.append (chunkTail.getData(), chunkTail.getSize());

    juce::MemoryBlock stream (streamHead);
    if (stream.getSize() > 0)
    {
        // This field doesn't count the block's own first 8 bytes: a chunk of 1000 bytes gives 152
        // + 1000 = 1152 here and 1000 in the data size.
        writeBigEndian (stream, vstwHeaderSize + bankByteSizeOffset, (juce::uint32) (bankBlockSize - 8 + chunk.getSize()));
        writeBigEndian (stream, vstwHeaderSize + bankDataSizeOffset, (juce::uint32) chunk.getSize());
        jassert (readBigEndian (stream, vstwHeaderSize + bankDataSizeOffset) == chunk.getSize());
    }
    stream.append (chunk.getData(), chunk.getSize());

    // Editing a copy leaves the parsed state as it was, so build() can be called again after
    // further edits.
    juce::XmlElement copy (*hostXml);
    if (auto* component = copy.getChildByName ("IComponent"))
    {
        component->deleteAllTextElements();
        component->addTextElement (stream.toBase64Encoding());
    }

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (copy, result);
    return result;
}
