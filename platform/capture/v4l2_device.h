#pragma once

#include "platform/capture/capture_device.h"

#include <cstdint>
#include <string>
#include <vector>

class CV4l2Io;

// What a capture node says of itself.
struct CV4l2Identity {
    std::string card;
    std::string busInfo;
    std::string version; // "major.minor.patch" of the driver
};

// A V4L2 capture node: memory-mapped streaming with a poll loop. Its answers are outside input:
// a buffer index out of range, a byte count beyond the buffer or short of the format, an absurd
// size or a damaged frame drops the frame, and a device that goes away ends the stream with an
// error text.
class CV4l2Device : public CCaptureDevice {
public:
    CV4l2Device(std::string path, CV4l2Io& io);
    ~CV4l2Device() override;

    // Reads the node's identity without keeping it open; false for nodes that cannot stream
    // video capture.
    static bool Identify(CV4l2Io& io, const std::string& path, CV4l2Identity& identity);

    bool Open() override;
    void Close() override;

    std::vector<CCaptureFormatInfo> EnumFormats() override;
    bool GetFormat(CCaptureFormat& format) override;
    bool SetFormat(CCaptureFormat& format) override;
    bool GetFrameInterval(std::uint32_t& numerator, std::uint32_t& denominator) override;
    bool SetFrameInterval(std::uint32_t& numerator, std::uint32_t& denominator) override;
    std::vector<CCaptureInput> EnumInputs() override;
    int GetInput() override;
    bool SetInput(int index) override;
    bool GetTuner(CCaptureTuner& tuner) override;
    bool GetFrequency(std::uint32_t& frequency) override;
    bool SetFrequency(std::uint32_t frequency) override;
    bool SetStandard(std::uint64_t standard) override;
    std::vector<CCaptureDeviceControl> EnumControls() override;
    bool GetControl(std::uint32_t id, int& value) override;
    bool SetControl(std::uint32_t id, int value) override;

protected:
    bool BeginStream() override;
    CaptureResult CaptureNext() override;
    void EndStream() override;

private:
    struct MappedBuffer {
        void* address = nullptr;
        std::size_t length = 0;
    };

    // The tuner of the current input; -1 when it has none.
    int CurrentTuner();
    // Gives the driver back the buffers the sink has returned; false when it refuses.
    bool RequeueReturnedBuffers();
    bool Requeue(std::uint32_t index);
    void ReleaseBuffers();
    std::string SystemText(UINT id, int error) const;

    std::string m_path;
    CV4l2Io& m_io;
    int m_fd = -1;
    std::vector<MappedBuffer> m_buffers;
    // Buffers kept from the driver while they are lent to the sink; the streaming thread's.
    std::vector<bool> m_heldOut;
};
