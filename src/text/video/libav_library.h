// The video decoding libraries, opened on the first video read rather than with the
// program: most sessions show no video, and the libraries with their own dependencies
// would otherwise weigh on every start and stay resident.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace zh {

struct LibavLibrary {
#define ZH_LIBAV_FUNCTION(name) decltype(&::name) name = nullptr;
#define ZH_LIBAV_FUNCTIONS                                                                                    \
  ZH_LIBAV_FUNCTION(av_log_set_level)                                                                        \
  ZH_LIBAV_FUNCTION(av_frame_alloc)                                                                          \
  ZH_LIBAV_FUNCTION(av_frame_free)                                                                           \
  ZH_LIBAV_FUNCTION(avformat_open_input)                                                                     \
  ZH_LIBAV_FUNCTION(avformat_find_stream_info)                                                               \
  ZH_LIBAV_FUNCTION(av_find_best_stream)                                                                     \
  ZH_LIBAV_FUNCTION(av_read_frame)                                                                           \
  ZH_LIBAV_FUNCTION(avformat_close_input)                                                                    \
  ZH_LIBAV_FUNCTION(avcodec_alloc_context3)                                                                  \
  ZH_LIBAV_FUNCTION(avcodec_parameters_to_context)                                                           \
  ZH_LIBAV_FUNCTION(avcodec_open2)                                                                           \
  ZH_LIBAV_FUNCTION(avcodec_free_context)                                                                    \
  ZH_LIBAV_FUNCTION(avcodec_send_packet)                                                                     \
  ZH_LIBAV_FUNCTION(avcodec_receive_frame)                                                                   \
  ZH_LIBAV_FUNCTION(av_packet_alloc)                                                                         \
  ZH_LIBAV_FUNCTION(av_packet_free)                                                                          \
  ZH_LIBAV_FUNCTION(av_packet_unref)                                                                         \
  ZH_LIBAV_FUNCTION(sws_getContext)                                                                          \
  ZH_LIBAV_FUNCTION(sws_scale)                                                                               \
  ZH_LIBAV_FUNCTION(sws_freeContext)
  ZH_LIBAV_FUNCTIONS
#undef ZH_LIBAV_FUNCTION

  // The libraries of the versions the program was built against, opened once; null
  // when one of them or one of the functions is missing.
  static const LibavLibrary* Get();
  // Whether the libraries are open in this process (they are never closed).
  static bool Loaded();
};

}  // namespace zh
