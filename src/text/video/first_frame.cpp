/*
 * Decodes the first video frame of a file to packed RGB, calling libav through functions looked up
 * at run time. FirstFrame makes sure that the libraries are there and that no read is running;
 * ReadFirstFrame then opens the file, a video stream and its decoder, DecodeFirst gets a frame and
 * ToRgb converts it. The libav objects are held by unique_ptr with the deleters below, so an early
 * return frees what was made so far. A failed step gives an empty VideoFrame.
 */
#include "text/video/first_frame.h"

#include <memory>

#include "text/video/libav_library.h"

namespace zh {

namespace {

// Reads run only once the libraries are known to be there.
const LibavLibrary& Av() { return *LibavLibrary::Get(); }

// The libav function takes the address of the pointer and nulls it; here that is only the
// deleter's own copy.
struct FormatCloser {
  void operator()(AVFormatContext* f) const { Av().avformat_close_input(&f); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { Av().avcodec_free_context(&c); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { Av().av_packet_free(&p); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { Av().av_frame_free(&f); }
};
struct ScaleFreer {
  void operator()(SwsContext* s) const { Av().sws_freeContext(s); }
};

// Feeds the stream's packets to the decoder until it gives a frame; at the end of the
// file the decoder is drained.
bool DecodeFirst(AVFormatContext& format, int stream, AVCodecContext& codec, AVFrame& frame) {
  std::unique_ptr<AVPacket, PacketFreer> packet(Av().av_packet_alloc());
  if (!packet) return false;
  while (Av().av_read_frame(&format, packet.get()) >= 0) {
    const bool ours = packet->stream_index == stream;
    // Packets of other streams, such as sound, count as sent with 0 and so pass the error test
    // below.
    const int sent = ours ? Av().avcodec_send_packet(&codec, packet.get()) : 0;
    // Releases the data before the next read fills the packet again. The stream index had to be
    // read earlier, since unref resets the fields.
    Av().av_packet_unref(packet.get());
    // EAGAIN means that the decoder wants its output taken first, which the next line does; other
    // errors end the read.
    if (sent < 0 && sent != AVERROR(EAGAIN)) return false;
    if (ours && Av().avcodec_receive_frame(&codec, &frame) == 0) return true;
  }
  // A null packet starts the draining: a decoder that delays its output then hands over a frame it
  // still holds, as can happen with a very short video.
  Av().avcodec_send_packet(&codec, nullptr);
  return Av().avcodec_receive_frame(&codec, &frame) == 0;
}

VideoFrame ToRgb(const AVFrame& frame) {
  VideoFrame out;
  // Tested before anything is allocated, so the buffer is at most 8192 × 8192 × 3 = 201,326,592
  // bytes.
  if (frame.width <= 0 || frame.height <= 0 || frame.width > FirstFrameReader::kMaxSide ||
      frame.height > FirstFrameReader::kMaxSide)
    return out;
  std::unique_ptr<SwsContext, ScaleFreer> scale(
      Av().sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                     AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr,
                     nullptr));
  if (!scale) return out;
  out.width = frame.width;
  out.height = frame.height;
  out.rgb.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 3);
  // RGB24 keeps its three colours in one plane, so only the first entry is used; a stride of width
  // × 3 leaves no padding between rows.
  uint8_t* planes[4] = {out.rgb.data(), nullptr, nullptr, nullptr};
  int strides[4] = {frame.width * 3, 0, 0, 0};
  // Fewer rows than asked for means an incomplete picture, which is dropped whole.
  if (Av().sws_scale(scale.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) != frame.height)
    return {};
  return out;
}

VideoFrame ReadFirstFrame(const std::string& path) {
  AVFormatContext* opened = nullptr;
  if (Av().avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return {};
  // Ownership begins here, since a failed open leaves no context to close.
  std::unique_ptr<AVFormatContext, FormatCloser> format(opened);
  if (Av().avformat_find_stream_info(format.get(), nullptr) < 0) return {};
  const AVCodec* decoder = nullptr;
  const int stream = Av().av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) return {};
  std::unique_ptr<AVCodecContext, CodecCloser> codec(Av().avcodec_alloc_context3(decoder));
  if (!codec || Av().avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar) < 0 ||
      Av().avcodec_open2(codec.get(), decoder, nullptr) < 0)
    return {};
  std::unique_ptr<AVFrame, FrameFreer> frame(Av().av_frame_alloc());
  if (!frame || !DecodeFirst(*format, stream, *codec, *frame)) return {};
  return ToRgb(*frame);
}

}  // namespace

VideoFrame FirstFrameReader::FirstFrame(const std::string& path) {
  if (busy_ || !LibavLibrary::Get()) return {};
  // Set before the callback runs: if that asks for another frame, the inner call returns empty
  // instead of starting a second read.
  busy_ = true;
  // A file that is no video is an answer here, not a message on the console.
  Av().av_log_set_level(AV_LOG_QUIET);
  if (whileReading_) whileReading_();
  VideoFrame frame = ReadFirstFrame(path);
  busy_ = false;
  return frame;
}

}  // namespace zh
