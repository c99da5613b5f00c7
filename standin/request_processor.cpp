/*
 * Turns one request message into its reply. process decodes within the request hold's tree room,
 * checks the shape and records counts and violations under m_mutex. It then takes any planned
 * fault and dispatches the call with a reply share. The share's party resolves to a member or to
 * the peer address only when first needed. Counts and recorded violations are shared across
 * connection threads, so every read and write of them holds the mutex.
 */
#include "request_processor.h"

namespace standin {
namespace {

// Caps the violations kept across all requests until reset_records clears them.
constexpr std::size_t max_recorded_violations = 1000;

// Whether a record type is the session or made from it.
bool is_session_type(std::string_view type)
{
    // Follows the base chain, so a record built on t_soap_session, at any depth, counts as a
    // session.
    for (const t_record_def *record = find_record(type); record; record = find_record(record->base)) {
        if (record->name == "t_soap_session")
            return true;
    }
    return false;
}

// The session id of a call: the name of its first parameter that is a session record.
std::string session_of(const t_operation_def &operation, const t_wire_node &call)
{
    // Only the first session-typed parameter counts; if it is missing or not an object, the call
    // has no session id.
    for (const t_param_def &param : operation.params) {
        if (!is_session_type(param.type))
            continue;
        const t_wire_node *session = call.child(param.name);
        return session && session->is_object() ? session->text_field("name") : std::string();
    }
    return {};
}

} // namespace

t_processed_request t_request_processor::process(std::string_view message,
                                                 std::vector<std::string> transport_violations,
                                                 const std::string &peer_address, t_request_hold *hold)
{
    t_processed_request processed;
    std::vector<std::string> violations = std::move(transport_violations);
    t_wire_node root;
    std::string decode_error;
    std::size_t trailing = 0;
    const t_operation_def *operation = nullptr;
    const t_wire_node *operation_node = nullptr;
    t_tree_room room;
    if (hold)
        room = [hold](std::size_t tree_bytes) { return hold->hold_tree(tree_bytes); };
    if (!decode_message(message, root, decode_error, &trailing, m_decode_budget_factor, room)) {
        // A decode that failed because the hold refused tree room is answered as busy and counted
        // without operation or violations, not as malformed.
        if (hold && hold->refused()) {
            record({}, {});
            processed.reply = fault_message("Server", hold->refusal());
            return processed;
        }
        violations.push_back("message: " + decode_error);
    } else {
        // The re-encoding comparison runs only when nothing trails the root node.
        if (trailing != 0)
            violations.push_back("message: " + std::to_string(trailing) + " bytes after the root node");
        // The tree keeps every byte but the nil and inner-value flags, which read any non-zero
        // byte as set; writing it again must give the request's own bytes.
        else if (!encodes_as(root, message))
            violations.push_back("message: a nil or inner-value flag byte other than 0 or 1");
        operation = check_request(root, violations, operation_node);
    }
    // The operation is known even when violations exist, so malformed calls are still counted and
    // consume their planned fault.
    if (operation)
        processed.operation = operation->name;
    record(processed.operation, violations);
    if (operation)
        processed.fault = m_faults.take(operation->name);

    // Only the first violation reaches the fault text; the rest are only recorded.
    if (!violations.empty()) {
        processed.reply = fault_message("Client", "malformed request: " + violations.front());
        return processed;
    }
    // An empty violations list means check_request found the operation and its node, so both
    // dereferences are valid here.
    t_reply_share share(m_reply_budget, party_of(*operation, *operation_node, peer_address));
    processed.reply =
        reply_message(*operation, m_dispatcher.dispatch(t_call{operation, operation_node, peer_address, &share}));
    // The reply is held only after it is built. When the budget refuses it, the busy fault
    // replaces it and the fault's size is held instead, whatever that hold answers.
    if (!share.hold(processed.reply.size())) {
        processed.reply = fault_message("Server", share.refusal());
        share.hold(processed.reply.size());
    }
    processed.share = std::move(share);
    return processed;
}

t_reply_share::t_party t_request_processor::party_of(const t_operation_def &operation, const t_wire_node &call,
                                                     const std::string &peer_address) const
{
    // Session id and address are captured by value. The member is looked up only when the lambda
    // runs, and without a finder or a session the party is the address.
    return [this, session = session_of(operation, call), peer_address] {
        const std::string member = m_member_finder && !session.empty() ? m_member_finder(session) : std::string();
        return member.empty() ? "address " + peer_address : "member " + member;
    };
}

void t_request_processor::record_violation(std::string text)
{
    std::lock_guard lock(m_mutex);
    // Once the cap is reached, further texts are dropped.
    if (m_violations.size() < max_recorded_violations)
        m_violations.push_back(std::move(text));
}

void t_request_processor::record(const std::string &operation, std::vector<std::string> violations)
{
    std::lock_guard lock(m_mutex);
    // Every processed request is counted, including ones refused as busy that carry no operation.
    ++m_total;
    if (!operation.empty())
        ++m_counts[operation];
    for (auto &text : violations) {
        if (m_violations.size() >= max_recorded_violations)
            break;
        m_violations.push_back(std::move(text));
    }
}

int t_request_processor::request_count(const std::string &operation) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_counts.find(operation);
    return it == m_counts.end() ? 0 : it->second;
}

int t_request_processor::total_request_count() const
{
    std::lock_guard lock(m_mutex);
    return m_total;
}

std::vector<std::string> t_request_processor::violations() const
{
    std::lock_guard lock(m_mutex);
    return m_violations;
}

void t_request_processor::reset_records()
{
    std::lock_guard lock(m_mutex);
    m_counts.clear();
    m_total = 0;
    m_violations.clear();
}

} // namespace standin
