#include "offline/recorder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cstring>
#include <optional>
#include <vector>

#include <strings.h>
#include <time.h>

#include "offline/frame_colours.h"

#if LIBAVCODEC_VERSION_MAJOR < 59 || (LIBAVCODEC_VERSION_MAJOR == 59 && LIBAVCODEC_VERSION_MINOR < 24)
#error The recorder needs FFmpeg 5.1 or later (libavcodec 59.24+), for AVChannelLayout.
#endif

namespace platform {

namespace {

constexpr int channels = 2;
constexpr int pixels_per_frame = Recorder::width * Recorder::height;
// x264's fastest preset: the zoomer's fractal is detail everywhere that moves
// every frame, and the next presets took about 2 and 3 times its time for a
// file a fifth and a third smaller and no better to look at. At the rate
// factor 23 the letters' edges stay sharp (at 28 they smear, at 18 the file
// grows by two thirds for nothing the eye sees); the README has the figures.
constexpr int h264_quality = 23;  // constant rate factor
constexpr const char* h264_preset = "ultrafast";
constexpr const char* lossless_preset = "ultrafast";
constexpr int key_frame_interval = 2 * Recorder::frame_rate;  // a place to seek to every 2 s
constexpr int64_t aac_bit_rate = 192'000;

// The codecs a file's extension stands for.
struct Kind {
    const char* extension;
    const char* video_encoder;
    AVPixelFormat pixels;
    AVCodecID sound_codec;
    AVSampleFormat samples;
};
// 0RGB32 is B, G, R, 0 in memory on a little-endian machine: our own
// widening of the 16-bit pixels fills it directly, and the lossless H.264
// encoder takes it as it is, without a colour change. Lossless H.264 rather
// than an intra-only codec: frames that repeat, or barely move, cost
// almost nothing.
const Kind kinds[] = {
    {".mp4", "libx264", AV_PIX_FMT_YUV420P, AV_CODEC_ID_AAC, AV_SAMPLE_FMT_FLTP},
    {".mkv", "libx264rgb", AV_PIX_FMT_0RGB32, AV_CODEC_ID_FLAC, AV_SAMPLE_FMT_S16},
};

const Kind* kind_of(const std::string& path) {
    for (const Kind& kind : kinds) {
        size_t n = std::strlen(kind.extension);
        if (path.size() > n && strcasecmp(path.c_str() + path.size() - n, kind.extension) == 0) return &kind;
    }
    return nullptr;
}

// The calling thread's processor time.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

std::string av_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct Stream {
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
};

}  // namespace

struct Recorder::Files {
    const Kind* kind = nullptr;
    int scale = 1;
    AVFormatContext* format = nullptr;
    Stream video, audio;
    AVFrame* samples = nullptr;
    AVPacket* packet = nullptr;
    bool header_written = false;

    std::optional<FrameColours> colours;  // used by the show's thread only
    AVFrame* shown = nullptr;             // the picture sent last, sent again for a repeat
    int64_t pictures = 0;                 // encoded so far
    std::vector<int16_t> pending;         // sound not yet encoded
    int64_t sound_sent = 0;               // frames of sound encoded so far
    int sound_chunk = 0;                  // frames the sound encoder takes at a time
    std::string failure;                  // the first thing that went wrong
    std::atomic<bool> failed{false};      // `failure` is written, for the show's thread to see

    ~Files() {
        av_packet_free(&packet);
        av_frame_free(&shown);
        av_frame_free(&samples);
        avcodec_free_context(&video.codec);
        avcodec_free_context(&audio.codec);
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }

    bool fail(const std::string& what, int code) {
        if (failure.empty()) failure = what + (code ? ": " + av_text(code) : "");
        failed = true;
        return false;
    }

    bool add_video(int width_out, int height_out) {
        const AVCodec* encoder = avcodec_find_encoder_by_name(kind->video_encoder);
        if (!encoder) return fail(std::string("no ") + kind->video_encoder + " encoder in this FFmpeg", 0);
        video.stream = avformat_new_stream(format, nullptr);
        video.codec = avcodec_alloc_context3(encoder);
        if (!video.stream || !video.codec) return fail("out of memory", 0);
        AVCodecContext* c = video.codec;
        c->width = width_out;
        c->height = height_out;
        c->pix_fmt = kind->pixels;
        c->time_base = AVRational{1, frame_rate};
        c->framerate = AVRational{frame_rate, 1};
        c->sample_aspect_ratio = AVRational{1, 1};
        // As many as x264 likes (one and a half a processor): its processor
        // time is the same with one thread or four, so it may use every
        // processor the show leaves it.
        c->thread_count = 0;
        c->gop_size = key_frame_interval;
        if (kind->pixels == AV_PIX_FMT_YUV420P) {
            c->color_range = AVCOL_RANGE_MPEG;
            c->colorspace = AVCOL_SPC_BT709;
            c->color_primaries = AVCOL_PRI_BT709;
            c->color_trc = AVCOL_TRC_BT709;
            av_opt_set(c->priv_data, "preset", h264_preset, 0);
            av_opt_set_int(c->priv_data, "crf", h264_quality, 0);
        } else {
            av_opt_set(c->priv_data, "preset", lossless_preset, 0);
            av_opt_set_int(c->priv_data, "qp", 0, 0);  // lossless
        }
        return open_codec(video, encoder);
    }

    bool add_audio() {
        const AVCodec* encoder = avcodec_find_encoder(kind->sound_codec);
        if (!encoder) return fail(std::string("no ") + avcodec_get_name(kind->sound_codec) + " encoder", 0);
        audio.stream = avformat_new_stream(format, nullptr);
        audio.codec = avcodec_alloc_context3(encoder);
        if (!audio.stream || !audio.codec) return fail("out of memory", 0);
        AVCodecContext* c = audio.codec;
        c->sample_fmt = kind->samples;
        c->sample_rate = sample_rate;
        c->time_base = AVRational{1, sample_rate};
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        av_channel_layout_copy(&c->ch_layout, &stereo);
        if (kind->sound_codec == AV_CODEC_ID_AAC) {
            c->bit_rate = aac_bit_rate;
            // Its default search costs a tenth of a recording's time.
            av_opt_set(c->priv_data, "aac_coder", "fast", 0);
        }
        if (!open_codec(audio, encoder)) return false;
        sound_chunk = c->frame_size > 0 ? c->frame_size : 4096;
        return true;
    }

    bool open_codec(Stream& s, const AVCodec* encoder) {
        if (format->oformat->flags & AVFMT_GLOBALHEADER) s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int e = avcodec_open2(s.codec, encoder, nullptr); e < 0)
            return fail(std::string("cannot start the ") + encoder->name + " encoder", e);
        s.stream->time_base = s.codec->time_base;
        if (s.codec->codec_type == AVMEDIA_TYPE_VIDEO) s.stream->avg_frame_rate = s.codec->framerate;
        if (int e = avcodec_parameters_from_context(s.stream->codecpar, s.codec); e < 0)
            return fail("stream parameters", e);
        return true;
    }

    // Writes every packet the encoder has ready; a null frame drains it.
    bool send(Stream& s, AVFrame* frame) {
        if (int e = avcodec_send_frame(s.codec, frame); e < 0) return fail("encoding", e);
        for (;;) {
            int e = avcodec_receive_packet(s.codec, packet);
            if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return true;
            if (e < 0) return fail("encoding", e);
            // Every picture lasts one frame, the last one too.
            if (&s == &video && packet->duration == 0) packet->duration = 1;
            av_packet_rescale_ts(packet, s.codec->time_base, s.stream->time_base);
            packet->stream_index = s.stream->index;
            if (int w = av_interleaved_write_frame(format, packet); w < 0) return fail("writing the file", w);
        }
    }

    // A frame for the encoder, with its own buffers.
    AVFrame* new_picture() const {
        AVFrame* frame = av_frame_alloc();
        if (!frame) return nullptr;
        frame->format = kind->pixels;
        frame->width = video.codec->width;
        frame->height = video.codec->height;
        if (av_frame_get_buffer(frame, 0) < 0) av_frame_free(&frame);
        return frame;
    }

    void fill_picture(AVFrame* frame, const uint16_t* pixels, bool is565) {
        if (!colours) colours.emplace(is565);
        if (kind->pixels == AV_PIX_FMT_YUV420P)
            colours->to_yuv420(pixels, width, height, scale, frame->data, frame->linesize);
        else
            colours->to_rgb(pixels, width, height, scale, frame->data[0], frame->linesize[0]);
    }

    // Sends `frame`, or the picture shown before when it is null; returns
    // the frame it no longer needs.
    AVFrame* encode_picture(AVFrame* frame) {
        AVFrame* done = nullptr;
        if (frame) {
            done = shown;
            shown = frame;
        }
        if (!shown) return done;
        shown->pts = pictures++;
        send(video, shown);
        encode_sound(pictures * sound_per_frame, false);
        return done;
    }

    void add_sound(const std::vector<int16_t>& frames) {
        pending.insert(pending.end(), frames.begin(), frames.end());
        encode_sound(pictures * sound_per_frame, false);
    }

    // The sound ends with the last picture; what the encoders hold is written.
    // After a failure nothing more is: the file ends with what was written
    // before it.
    void close() {
        if (failed) {
            avio_closep(&format->pb);
            return;
        }
        int64_t length = pictures * sound_per_frame;
        int64_t missing = length - sound_sent - int64_t(pending.size() / channels);
        if (missing > 0) pending.resize(pending.size() + size_t(missing) * channels, 0);
        encode_sound(length, true);
        send(video, nullptr);
        send(audio, nullptr);
        if (header_written) {
            if (int e = av_write_trailer(format); e < 0) fail("finishing the file", e);
        }
        if (int e = avio_closep(&format->pb); e < 0) fail("closing the file", e);
    }

    // Encodes the sound up to `limit` frames, whole encoder frames only
    // unless `last`.
    bool encode_sound(int64_t limit, bool last) {
        while (true) {
            int64_t ready = std::min<int64_t>(int64_t(pending.size() / channels), limit - sound_sent);
            if (ready <= 0 || (ready < sound_chunk && !last)) return true;
            int n = static_cast<int>(std::min<int64_t>(ready, sound_chunk));
            if (!encode_sound_frame(n)) return false;
        }
    }

    bool encode_sound_frame(int n) {
        if (int e = av_frame_make_writable(samples); e < 0) return fail("sound frame", e);
        samples->nb_samples = n;
        if (kind->samples == AV_SAMPLE_FMT_S16) {
            std::memcpy(samples->data[0], pending.data(), size_t(n) * channels * sizeof(int16_t));
        } else {
            auto* left = reinterpret_cast<float*>(samples->data[0]);
            auto* right = reinterpret_cast<float*>(samples->data[1]);
            for (int i = 0; i < n; ++i) {
                left[i] = pending[2 * i] / 32768.0f;
                right[i] = pending[2 * i + 1] / 32768.0f;
            }
        }
        samples->pts = sound_sent;
        pending.erase(pending.begin(), pending.begin() + n * channels);
        sound_sent += n;
        return send(audio, samples);
    }
};

// The encoders work on a thread of their own, behind a short queue, so that
// the show goes on rendering (and converting its frames) while x264 waits
// for its threads.
struct Recorder::Worker {
    struct Job {
        enum Kind { picture, repeat, sound, close } kind = close;
        AVFrame* frame = nullptr;
        std::vector<int16_t> samples;

        Job() = default;
        Job(Kind k, AVFrame* f = nullptr, std::vector<int16_t> s = {}) : kind(k), frame(f), samples(std::move(s)) {}
    };
    static constexpr size_t queue_limit = 4;

    Files& files;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> queue;
    std::vector<AVFrame*> spare;  // pictures to fill again
    double seconds = 0;           // busy with jobs
    std::thread thread;

    explicit Worker(Files& f) : files(f), thread([this] { run(); }) {}
    ~Worker() {
        if (thread.joinable()) {
            add({Job::close});
            thread.join();
        }
        for (AVFrame* frame : spare) av_frame_free(&frame);
        for (Job& job : queue) av_frame_free(&job.frame);
    }

    void add(Job job) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return queue.size() < queue_limit; });
        queue.push_back(std::move(job));
        changed.notify_all();
    }

    // A frame the encoder no longer holds, to fill.
    AVFrame* frame() {
        AVFrame* frame = nullptr;
        {
            std::lock_guard lock(mutex);
            if (!spare.empty()) {
                frame = spare.back();
                spare.pop_back();
            }
        }
        if (!frame) return files.new_picture();
        if (av_frame_make_writable(frame) < 0) av_frame_free(&frame);
        return frame;
    }

    // Returns the frame that the encoder no longer holds.
    AVFrame* carry_out(const Job& job) {
        // After a failure the recording has ended: the frames just come back.
        if (files.failed && job.kind != Job::close) return job.frame;
        switch (job.kind) {
            case Job::picture: return files.encode_picture(job.frame);
            case Job::repeat: files.encode_picture(nullptr); break;
            case Job::sound: files.add_sound(job.samples); break;
            case Job::close: files.close(); break;
        }
        return nullptr;
    }

    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !queue.empty(); });
                job = std::move(queue.front());
                queue.pop_front();
                changed.notify_all();
            }
            auto start = std::chrono::steady_clock::now();
            AVFrame* done = carry_out(job);
            std::lock_guard lock(mutex);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (done) spare.push_back(done);
            if (job.kind == Job::close) return;
        }
    }
};

Recorder::Recorder() = default;
Recorder::~Recorder() = default;

bool is_video_name(const std::string& path) { return kind_of(path) != nullptr; }

bool Recorder::open(const std::string& path, int scale, std::string& error) {
    files_ = std::make_unique<Files>();
    Files& f = *files_;
    f.kind = kind_of(path);
    if (!f.kind) {
        error = "the video's name must end in .mp4 or .mkv";
        return false;
    }
    f.scale = std::clamp(scale, 1, largest_scale);
    int w = width * f.scale, h = height * f.scale;
    av_log_set_level(AV_LOG_ERROR);
    if (int e = avformat_alloc_output_context2(&f.format, nullptr, nullptr, path.c_str()); e < 0 || !f.format) {
        error = "cannot make " + path + ": " + av_text(e);
        return false;
    }
    f.packet = av_packet_alloc();
    f.samples = av_frame_alloc();
    bool ok = f.packet && f.samples && f.add_video(w, h) && f.add_audio();
    if (ok) {
        f.samples->format = f.kind->samples;
        f.samples->nb_samples = f.sound_chunk;
        f.samples->sample_rate = sample_rate;
        av_channel_layout_copy(&f.samples->ch_layout, &f.audio.codec->ch_layout);
        if (av_frame_get_buffer(f.samples, 0) < 0) ok = f.fail("out of memory", 0);
    }
    if (ok) {
        if (int e = avio_open(&f.format->pb, path.c_str(), AVIO_FLAG_WRITE); e < 0)
            ok = f.fail("cannot write " + path, e);
    }
    if (ok) {
        AVDictionary* options = nullptr;
        // An index of its own in front of every key frame's stretch of video,
        // written with it: a file cut short anywhere (a full disk, a kill, a
        // power cut) plays up to where it got, and it plays while it
        // downloads. The file's header waits for the first stretch, to say
        // where the sound's lead-in ends. Matroska writes its clusters as they
        // come anyway.
        if (f.kind->pixels == AV_PIX_FMT_YUV420P)
            av_dict_set(&options, "movflags", "+frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
        int e = avformat_write_header(f.format, &options);
        av_dict_free(&options);
        if (e < 0) ok = f.fail("cannot start " + path, e);
        f.header_written = ok;
    }
    if (!ok) {
        error = f.failure;
        files_.reset();
        return false;
    }
    worker_ = std::make_unique<Worker>(f);
    return true;
}

void Recorder::picture(const uint16_t* pixels, bool is565, bool changed) {
    if (!worker_) return;
    bool repeat = pictures_ > 0 && !changed;
    ++pictures_;
    if (repeat) return worker_->add({Worker::Job::repeat});
    AVFrame* frame = worker_->frame();
    if (!frame) return worker_->add({Worker::Job::repeat});  // out of memory: the frame before stands in
    double start = thread_seconds();
    files_->fill_picture(frame, pixels, is565);
    converting_seconds_ += thread_seconds() - start;
    worker_->add({Worker::Job::picture, frame});
}

void Recorder::sound(const int16_t* frames, int count) {
    if (!worker_ || count <= 0) return;
    worker_->add({Worker::Job::sound, nullptr, std::vector<int16_t>(frames, frames + size_t(count) * channels)});
}

bool Recorder::finish(std::string& error) {
    if (!worker_) {
        error = "no video file is open";
        return false;
    }
    worker_->add({Worker::Job::close});
    worker_->thread.join();
    seconds_ = worker_->seconds;
    worker_.reset();
    error = files_->failure;
    return error.empty();
}

bool Recorder::failed() const { return files_ && files_->failed; }
int64_t Recorder::pictures() const { return pictures_; }
double Recorder::encoding_seconds() const { return seconds_; }

}  // namespace platform
