#include "protocol/Sender.h"

#include "protocol/Framing.h"
#include "protocol/ProtocolTexts.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iterator>
#include <stdexcept>

Sender::Sender (ServerConnection* conn, SocketShutdownHandle handle, int watchdogPeriodMs, uint64_t generation)
    : juce::Thread ("Sender"),
      connection (conn),
      socketHandle (std::move (handle)),
      watchdog ("Sender watchdog", [this] { hiResTimerCallback(); }),
      watchdogMs (watchdogPeriodMs),
      connectionGeneration (generation)
{
}

Sender::~Sender()
{
    stopSending();

    {
        const juce::ScopedLock sl (queueLock);
        messageQueue.clear();
    }
    watchdog.shutdown();
}

void Sender::requestStop()
{
    signalThreadShouldExit();
    wake.signal();
}

void Sender::stopSending()
{
    requestStop();
    if (! waitForThreadToExit (1000))
    {
        log ("thread " + getThreadName() + " did not exit!");
        waitForThreadToExit (-1);
    }
}

void Sender::start()
{
    startThread (juce::Thread::Priority::high);
}

void Sender::log (const juce::String& text) const
{
    juce::Logger::writeToLog (":" + juce::String (logId) + " " + text);
}

size_t Sender::getQueueSize() const
{
    const juce::ScopedLock sl (queueLock);
    return messageQueue.size();
}

size_t Sender::enqueue (MessagePtr* messages, size_t count, std::exception_ptr& failure)
{
    bool mustWake = false;
    size_t queued = 0;
    {
        const juce::ScopedLock sl (queueLock);
        // The thread empties the queue before it waits, so only messages into an empty queue
        // need to wake it.
        const bool wasEmpty = messageQueue.empty();
        try
        {
            for (; queued < count && messageQueue.size() <= maxQueued; ++queued)
                messageQueue.push_back (std::move (messages[queued]));
        }
        catch (...)
        {
            // Out of memory part way: those already queued still go, and are woken for.
            failure = std::current_exception();
        }
        mustWake = wasEmpty && queued > 0;
    }
    // Woken once the queue is free again: woken inside, the thread would only wait for the lock.
    if (mustWake)
        wake.signal();
    return queued;
}

bool Sender::send (MessagePtr message)
{
    if (! isThreadRunning())
        return false;
    std::exception_ptr failure;
    const size_t queued = enqueue (&message, 1, failure);
    if (failure != nullptr)
        std::rethrow_exception (failure);
    if (queued == 0)
        throw std::runtime_error (SenderText::queueFull);
    return true;
}

void Sender::send (std::vector<MessagePtr>& messages)
{
    if (! isThreadRunning())
    {
        messages.clear();
        return;
    }
    // Those that fit are written even when the rest do not.
    std::exception_ptr failure;
    const size_t queued = enqueue (messages.data(), messages.size(), failure);
    messages.erase (messages.begin(), messages.begin() + (std::ptrdiff_t) queued);
    if (failure != nullptr)
        std::rethrow_exception (failure);
    if (! messages.empty())
        throw std::runtime_error (SenderText::queueFull);
}

// A write on the calling thread: a failure is logged, never thrown, and stops the watchdog that
// the failed write left running.
template <typename Write>
void Sender::writeOrLog (Write&& write) noexcept
{
    try
    {
        write();
    }
    catch (const std::exception& e)
    {
        watchdog.stop();
        log (SenderText::exceptionPrefix + juce::String (e.what()));
    }
    catch (...)
    {
        watchdog.stop();
        log (SenderText::exceptionPrefix + juce::String ("unknown"));
    }
}

void Sender::sendNow (MessagePtr message)
{
    writeOrLog ([&] { sendInternal (message); });
}

void Sender::sendNow (const std::vector<MessagePtr>& messages)
{
    writeOrLog ([&] { sendBatch (messages); });
}

void Sender::sendNowInTurn (const std::vector<MessagePtr>& messages, int queuedType)
{
    writeOrLog ([&] {
        // The send thread takes a message off the queue only while it holds the send lock, so
        // once this holds it every earlier message of the type is either written or still queued.
        const juce::ScopedLock sl (sendLock);
        inTurn.clear();
        {
            const juce::ScopedLock ql (queueLock);
            const auto ofType = [queuedType] (const MessagePtr& m) {
                return m != nullptr && (queuedType == anyType || (int) m->msg_type() == queuedType);
            };
            if (std::any_of (messageQueue.begin(), messageQueue.end(), ofType))
            {
                std::copy_if (messageQueue.begin(), messageQueue.end(), std::back_inserter (inTurn), ofType);
                messageQueue.erase (std::remove_if (messageQueue.begin(), messageQueue.end(), ofType), messageQueue.end());
            }
        }
        if (inTurn.empty())
        {
            sendBatch (messages);
            return;
        }
        inTurn.insert (inTurn.end(), messages.begin(), messages.end());
        sendBatch (inTurn);
        inTurn.clear();
    });
}

void Sender::clearAudio()
{
    const juce::ScopedLock sl (queueLock);
    log (SenderText::clearAudio);

    const auto isAudio = [] (const MessagePtr& m)
    {
        switch (m->msg_type())
        {
            case ClientAudio::msg_base::INDICATOR:
            case ClientAudio::msg_base::AUDIO:
            case ClientAudio::msg_base::AUDIO_LINK_IND:
            case ClientAudio::msg_base::OFFLINE_AUDIO:
                return true;
            default:
                return false;
        }
    };
    messageQueue.erase (std::remove_if (messageQueue.begin(), messageQueue.end(), isAudio),
                        messageQueue.end());
}

bool Sender::writeFrame (const juce::MemoryBlock& payload)
{
    // The connection frames the payload (header word and length) into one buffer and writes it
    // with one socket write under the shared side of its socket lock; a missing or closed
    // socket, a socket of a later connection, an error and a short count all come back as false.
    return connection != nullptr && connection->sendMessage (payload, connectionGeneration);
}

bool Sender::writeFrames (const uint8_t* frames, size_t numBytes)
{
    if (connection != nullptr)
        return connection->sendFrames (frames, numBytes, connectionGeneration);

    for (size_t at = 0; at + Framing::headerSize <= numBytes;)
    {
        const auto header = Framing::readHeader (frames + at);
        const auto length = (size_t) header.length;
        at += Framing::headerSize;
        if (header.length < 0 || length > numBytes - at)
            return false;
        juce::MemoryBlock payload (frames + at, length);
        if (! writeFrame (payload))
            return false;
        at += length;
    }
    return true;
}

void Sender::sendBatch (const std::vector<MessagePtr>& messages)
{
    const juce::ScopedLock sl (sendLock);

    size_t used = 0;
    for (const auto& message : messages)
    {
        if (message == nullptr)
            continue;
        if (! Framing::appendFrame (*message, framesBuffer, used))
            throw std::runtime_error (SenderText::sendFailed); // too large to frame
    }
    if (used == 0)
        return;

    watchdog.start (watchdogMs);
    if (! writeFrames (static_cast<const uint8_t*> (framesBuffer.getData()), used))
        throw std::runtime_error (SenderText::sendFailed); // watchdog left running: caller stops it
    watchdog.stop();
}

void Sender::sendInternal (const MessagePtr& message)
{
    const juce::ScopedLock sl (sendLock);

    watchdog.start (watchdogMs);

    if (! Framing::serialisePayload (*message, payloadBuffer))
        throw std::runtime_error (SenderText::sendFailed); // too large to frame

    if (! writeFrame (payloadBuffer))
        throw std::runtime_error (SenderText::sendFailed); // watchdog left running: caller stops it

    watchdog.stop();
}

void Sender::run()
{
    log (SenderText::threadStart);

    try
    {
        while (! threadShouldExit())
        {
            bool wrote = false;
            {
                // Taken before the messages leave the queue: a writer in turn with the queue
                // (sendNowInTurn) never finds one taken off and not yet written.
                const juce::ScopedLock write (sendLock);
                {
                    // What waits goes out in one write, up to maxPerWrite messages: a wake-up
                    // and a system call cost this thread far more than the bytes of a message,
                    // while a write much longer than the stream's own would keep the watchdog's
                    // period for a whole backlog once a stalled peer reads again.
                    const juce::ScopedLock sl (queueLock);
                    for (; ! messageQueue.empty() && waiting.size() < maxPerWrite; messageQueue.pop_front())
                        waiting.push_back (std::move (messageQueue.front()));
                }
                if (! waiting.empty())
                {
                    sendBatch (waiting);
                    waiting.clear();
                    wrote = true;
                }
            }

            if (! wrote)
                wake.wait (-1);
        }
    }
    catch (const std::exception& e)
    {
        log (SenderText::exceptionPrefix + juce::String (e.what()));
    }
    catch (...)
    {
        log (SenderText::exceptionPrefix + juce::String ("unknown"));
    }

    watchdog.stop();
    shutdownSocket();
    log (SenderText::threadStop);
}

void Sender::shutdownSocket() noexcept
{
    socketHandle.shutdown();
}

void Sender::hiResTimerCallback()
{
    log (SenderText::timeout);
    shutdownSocket();
}
