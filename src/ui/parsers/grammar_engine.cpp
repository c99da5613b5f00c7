/*
 * Drives an LALR parse from grammar tables read out of a byte buffer or a file, pulling tokens
 * from a scanner over one UTF-16 text. open_text resets the scanner, the stack and every per-parse
 * record, and a successful load must come first for parse() to do anything. parse() drops
 * whitespace and comments, passes each significant token to parse_token, and returns to the caller
 * at each token read, each untrimmed reduction and each ending. reduce() builds reductions that
 * the engine owns, push() and the step counter bound how far a parse can grow, and finish()
 * records the ending so later calls repeat it.
 */
#include "grammar_engine.h"

#include "grammar_table_reader.h"

#include <fstream>
#include <iterator>

namespace {

// Generous for real grammars: a chain of reductions per token, a few tokens per character.
constexpr std::size_t base_step_limit = 10'000;
constexpr std::size_t steps_per_character = 32;
constexpr std::size_t stack_entries_per_character = 8;

// Returned by symbol_name for an index outside the symbol table.
const std::u16string no_symbol_name = u"Error";

} // namespace

t_grammar_engine::t_grammar_engine() = default;
t_grammar_engine::~t_grammar_engine() = default;

bool t_grammar_engine::load_tables(std::span<const std::uint8_t> bytes)
{
    // The text is reopened empty after every load, good or bad, so no state from an earlier parse
    // survives.
    m_loaded = read_grammar_tables(bytes, m_tables, m_load_error);
    open_text({});
    return m_loaded;
}

bool t_grammar_engine::load_tables_file(const std::filesystem::path &file)
{
    std::error_code error;
    // Checked first so that a missing path or a directory gets its own message; the error_code
    // overload keeps the check from throwing.
    if (!std::filesystem::is_regular_file(file, error)) {
        m_loaded = false;
        m_load_error = "No grammar table file " + file.string();
        return false;
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        m_loaded = false;
        m_load_error = "Cannot open the grammar table file " + file.string();
        return false;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    // bad() catches a read failure part way through; reaching the end of the file sets only eof,
    // which is expected here.
    if (stream.bad()) {
        m_loaded = false;
        m_load_error = "Cannot read the grammar table file " + file.string();
        return false;
    }
    return load_tables(bytes);
}

void t_grammar_engine::open_text(std::u16string text)
{
    // Example: a 1,000-character text gets 10,000 + 32 × 1,000 = 42,000 steps and a stack depth of
    // 10,000 + 8 × 1,000 = 18,000 entries.
    m_step_limit = base_step_limit + steps_per_character * text.size();
    m_depth_limit = base_step_limit + stack_entries_per_character * text.size();
    m_scanner = std::make_unique<t_grammar_scanner>(m_tables);
    m_scanner->open(std::move(text));
    m_stack.clear();
    // The bottom entry holds the initial state and no token; reduce never pops it, so a goto
    // always has a state to start from.
    m_stack.push_back({t_token{}, m_tables.lalr_initial});
    m_input.reset();
    m_current_token = {};
    m_comment_level = 0;
    m_reductions.clear();
    m_current_reduction = nullptr;
    m_expected_symbols.clear();
    m_steps = 0;
    // Clearing m_ended lets parse() run again on the new text.
    m_ended.reset();
}

const std::u16string &t_grammar_engine::symbol_name(int symbol) const
{
    if (symbol < 0 || std::size_t(symbol) >= m_tables.symbols.size())
        return no_symbol_name;
    return m_tables.symbols[std::size_t(symbol)].name;
}

t_parse_message t_grammar_engine::parse()
{
    // Before a successful load every call answers not_loaded_error, and this answer is not
    // recorded through finish.
    if (!m_loaded)
        return t_parse_message::not_loaded_error;
    if (m_ended)
        return *m_ended;
    for (;;) {
        // Every pass of the loop counts, including skipped whitespace and trimmed reductions, so a
        // table that reduces forever still reaches the limit.
        if (++m_steps > m_step_limit)
            return finish(t_parse_message::internal_error);
        if (!m_input) {
            m_input = m_scanner->next_token();
            // m_current_token follows every token read, whitespace and comments included, so
            // current_token() and the error line refer to the last token scanned.
            m_current_token = *m_input;
            const t_symbol_kind kind = kind_of(m_input->symbol);
            // The token stays in m_input after token_read, so the next call resumes by classifying
            // it.
            if (m_comment_level == 0 && kind != t_symbol_kind::whitespace && kind != t_symbol_kind::comment_start
                && kind != t_symbol_kind::comment_line)
                return t_parse_message::token_read;
            continue;
        }
        const t_symbol_kind kind = kind_of(m_input->symbol);
        // Inside a block comment only comment starts and ends count, raising or lowering the
        // nesting level, so two starts need two ends; the end of the text there gives
        // comment_error.
        if (m_comment_level > 0) {
            if (kind == t_symbol_kind::end)
                return finish(t_parse_message::comment_error);
            if (kind == t_symbol_kind::comment_start)
                ++m_comment_level;
            else if (kind == t_symbol_kind::comment_end)
                --m_comment_level;
            m_input.reset();
            continue;
        }
        switch (kind) {
        case t_symbol_kind::whitespace:
            m_input.reset();
            continue;
        case t_symbol_kind::comment_start:
            m_comment_level = 1;
            m_input.reset();
            continue;
        case t_symbol_kind::comment_line:
            m_input.reset();
            // The line comment's own token is dropped and the scanner skips past the rest of its
            // line.
            m_scanner->skip_rest_of_line();
            continue;
        case t_symbol_kind::error:
            // kind_of maps a negative symbol to error, so an unrecognised token ends the parse
            // here.
            return finish(t_parse_message::lexical_error);
        default:
            break;
        }
        switch (parse_token(*m_input)) {
        case t_token_result::accept:
            return finish(t_parse_message::accept);
        case t_token_result::shift:
            // Only a shift consumes the token; after a reduction it stays in m_input and is tried
            // again against the state the goto left.
            m_input.reset();
            continue;
        case t_token_result::reduce_normal:
            // The caller sees this reduction through current_reduction(), and the same lookahead
            // is tried on the next call.
            return t_parse_message::reduction;
        case t_token_result::reduce_trimmed:
            continue;
        case t_token_result::syntax_error:
            return finish(t_parse_message::syntax_error);
        case t_token_result::internal_error:
            return finish(t_parse_message::internal_error);
        }
    }
}

t_symbol_kind t_grammar_engine::kind_of(int symbol) const
{
    if (symbol < 0)
        return t_symbol_kind::error;
    return m_tables.symbols[std::size_t(symbol)].kind;
}

t_grammar_engine::t_token_result t_grammar_engine::parse_token(const t_token &token)
{
    const t_lalr_state &state = m_tables.lalr_states[std::size_t(m_stack.back().state)];
    const t_lalr_action *action = state.find(token.symbol);
    if (!action) {
        m_expected_symbols.clear();
        // Only terminals and the end symbol go into the list, so goto entries for nonterminals are
        // left out.
        for (const t_lalr_action &a : state.actions) {
            const t_symbol_kind kind = kind_of(a.symbol);
            if (kind == t_symbol_kind::terminal || kind == t_symbol_kind::end)
                m_expected_symbols.push_back(a.symbol);
        }
        return t_token_result::syntax_error;
    }
    switch (action->kind) {
    case t_lalr_action_kind::accept:
        return t_token_result::accept;
    case t_lalr_action_kind::shift:
        return push(token, action->target) ? t_token_result::shift : t_token_result::internal_error;
    case t_lalr_action_kind::reduce:
        return reduce(action->target);
    case t_lalr_action_kind::go_to:
        break;
    }
    // A goto entry met on an input token ends here, since goto entries are followed only after a
    // reduction.
    return t_token_result::internal_error; // a goto on a terminal
}

t_grammar_engine::t_token_result t_grammar_engine::reduce(int rule_index)
{
    const t_grammar_rule &rule = m_tables.rules[std::size_t(rule_index)];
    const std::size_t count = rule.symbols.size();
    // The bottom entry must stay, so a rule needs fewer symbols than the stack holds. Example:
    // stack [bottom, A, B] with a rule X of A B gives count 2 < 3; A and B move into the reduction
    // and the goto is looked up from the bottom's state.
    if (count >= m_stack.size())
        return t_token_result::internal_error; // more symbols than the stack holds
    t_token head;
    t_token_result result = t_token_result::reduce_normal;
    // A trimmed rule keeps its child's token, and any reduction that token points to, under the
    // new head symbol; m_current_reduction stays as it was.
    if (m_trim_reductions && count == 1 && kind_of(rule.symbols.front()) == t_symbol_kind::nonterminal) {
        head = std::move(m_stack.back().token);
        m_stack.pop_back();
        result = t_token_result::reduce_trimmed;
    } else {
        // An empty rule makes a reduction with no tokens and erases nothing.
        auto reduction = std::make_unique<t_reduction>();
        reduction->rule = rule_index;
        const auto first = m_stack.end() - std::ptrdiff_t(count);
        for (auto it = first; it != m_stack.end(); ++it)
            reduction->tokens.push_back(std::move(it->token));
        m_stack.erase(first, m_stack.end());
        head.reduction = reduction.get();
        m_current_reduction = reduction.get();
        // The engine owns every reduction until the next open_text, so pointers held in tokens
        // stay valid for the whole parse.
        m_reductions.push_back(std::move(reduction));
    }
    head.symbol = rule.head;
    const t_lalr_action *go_to = m_tables.lalr_states[std::size_t(m_stack.back().state)].find(rule.head);
    // A missing goto, or an entry of another kind, means the tables do not agree with their own
    // rules.
    if (!go_to || go_to->kind != t_lalr_action_kind::go_to)
        return t_token_result::internal_error;
    return push(std::move(head), go_to->target) ? result : t_token_result::internal_error;
}

bool t_grammar_engine::push(t_token token, int state)
{
    // The caller turns a false return into internal_error, which ends the parse before the stack
    // grows past the depth limit.
    if (m_stack.size() >= m_depth_limit)
        return false;
    m_stack.push_back({std::move(token), state});
    return true;
}

t_parse_message t_grammar_engine::finish(t_parse_message message)
{
    m_ended = message;
    return message;
}
