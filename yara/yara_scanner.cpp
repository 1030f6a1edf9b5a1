/*
 * Runs compiled rules over one buffer at a time and turns libyara's reports into structs that own
 * their data. The constructor creates the scanner with its timeout and flags once; each scan()
 * then points the callback at its own outcome, lets the callback append matches and set a status,
 * and finally settles that status against libyara's return code. The scanner holds one callback at
 * a time, so scans on the same object must not overlap.
 */
#include "yara/yara_scanner.h"

#include <yara.h>

#include <cstring>
#include <utility>

namespace korvane {
namespace {

// Borrowed pointers, good only while the scan() call that filled them is running; `stop` may be
// null.
struct CallbackState {
    const YaraScanSettings* settings;
    const std::atomic<bool>* stop;
    YaraScanOutcome* outcome;
};

// Copies names, tags, metadata and hits out of libyara's memory. It has to run inside the
// callback, because the match lists do not outlive the scan.
YaraRuleMatch match_of(YR_SCAN_CONTEXT* context, YR_RULE* rule, bool collect_strings) {
    YaraRuleMatch m;
    m.rule = rule->identifier;
    m.ns = rule->ns && rule->ns->name ? rule->ns->name : "";
    const char* tag = nullptr;
    yr_rule_tags_foreach(rule, tag) {
        m.tags.emplace_back(tag);
    }
    const YR_META* meta = nullptr;
    yr_rule_metas_foreach(rule, meta) {
        YaraMeta v;
        v.id = meta->identifier;
        switch (meta->type) {
        case META_TYPE_INTEGER:
            v.type = YaraMeta::Type::integer;
            v.integer = meta->integer;
            break;
        // Booleans share the `integer` field, so readers must check `type` first.
        case META_TYPE_BOOLEAN:
            v.type = YaraMeta::Type::boolean;
            v.integer = meta->integer;
            break;
        default:
            v.type = YaraMeta::Type::string;
            v.text = meta->string ? meta->string : "";
            break;
        }
        m.meta.push_back(std::move(v));
    }
    if (!collect_strings) return m;
    YR_STRING* string = nullptr;
    yr_rule_strings_foreach(rule, string) {
        // Private strings take part in the condition but are never shown, as in yara.
        if (STRING_IS_PRIVATE(string)) continue;
        // libyara keeps its matches in a packed arena, not always aligned for YR_MATCH: each is
        // copied out whole before its fields are read (on strict-alignment machines too).
        const void* next = context->matches[string->idx].head;
        while (next) {
            YR_MATCH match;
            std::memcpy(&match, next, sizeof match);
            next = match.next;
            if (match.is_private) continue;
            YaraStringHit hit;
            hit.id = string->identifier;
            // `offset` counts from the start of its memory block: base 4096 and offset 16 give
            // 4112.
            hit.offset = static_cast<std::uint64_t>(match.base + match.offset);
            hit.length = static_cast<std::uint32_t>(match.match_length);
            hit.hex_string = STRING_IS_HEX(string) != 0;
            // `data_length` can be smaller than `match_length`, so `data` may hold just the first
            // part of the hit.
            if (match.data && match.data_length > 0)
                hit.data.assign(match.data, match.data + match.data_length);
            m.strings.push_back(std::move(hit));
        }
    }
    return m;
}

int scan_callback(YR_SCAN_CONTEXT* context, int message, void* message_data, void* user) {
    auto* state = static_cast<CallbackState*>(user);
    // Tested before the message is handled, so a rule reported after the stop is dropped while
    // earlier matches stay. Reports of rules that did not match come through here too and give
    // further chances to stop.
    if (state->stop && state->stop->load(std::memory_order_relaxed)) {
        state->outcome->status = YaraScanStatus::stopped;
        return CALLBACK_ABORT;
    }
    switch (message) {
    case CALLBACK_MSG_RULE_MATCHING:
        state->outcome->matches.push_back(match_of(context, static_cast<YR_RULE*>(message_data),
                                                   state->settings->collect_strings));
        break;
    case CALLBACK_MSG_TOO_MANY_MATCHES:
        // libyara keeps the matches it has and goes on; the file's result says it was cut.
        if (state->outcome->status == YaraScanStatus::ok)
            state->outcome->status = YaraScanStatus::too_many_matches;
        break;
    default: break;
    }
    return CALLBACK_CONTINUE;
}

}  // namespace

YaraScanner::YaraScanner(std::shared_ptr<const YaraRules> rules, const YaraScanSettings& settings)
    : m_rules(std::move(rules)), m_settings(settings) {
    // Null rules and a failed creation both end with a null scanner, which scan() and the
    // destructor test.
    if (!m_rules || yr_scanner_create(m_rules->get(), &m_scanner) != ERROR_SUCCESS) {
        m_scanner = nullptr;
        return;
    }
    yr_scanner_set_timeout(m_scanner, m_settings.timeout_seconds);
    yr_scanner_set_flags(m_scanner, m_settings.fast ? SCAN_FLAGS_FAST_MODE : 0);
}

// The scanner refers to the rules, so it goes first; `m_rules` is released after this body.
YaraScanner::~YaraScanner() {
    if (m_scanner) yr_scanner_destroy(m_scanner);
}

YaraScanOutcome YaraScanner::scan(const std::uint8_t* data, std::size_t size,
                                  const std::atomic<bool>* stop) {
    YaraScanOutcome outcome;
    if (!m_scanner) {
        outcome.status = YaraScanStatus::failed;
        outcome.error = ERROR_INSUFFICIENT_MEMORY;
        return outcome;
    }
    // `state` lives on this stack frame, so the callback must be set anew for each scan.
    CallbackState state{&m_settings, stop, &outcome};
    yr_scanner_set_callback(m_scanner, scan_callback, &state);
    // An empty buffer still runs the conditions (filesize == 0 is a rule like any other);
    // libyara wants a pointer all the same.
    static const std::uint8_t kNothing = 0;
    const int code = yr_scanner_scan_mem(m_scanner, size ? data : &kNothing, size);
    // Timeout replaces whatever the callback set, even too_many_matches. libyara returns
    // ERROR_SUCCESS after CALLBACK_ABORT, so a stop is recognised by the status as well as by the
    // code.
    if (code == ERROR_SCAN_TIMEOUT) {
        outcome.status = YaraScanStatus::timeout;
    } else if (code == ERROR_CALLBACK_ERROR || outcome.status == YaraScanStatus::stopped) {
        outcome.status = YaraScanStatus::stopped;
    } else if (code != ERROR_SUCCESS) {
        outcome.status = YaraScanStatus::failed;
        outcome.error = code;
    }
    return outcome;
}

}  // namespace korvane
