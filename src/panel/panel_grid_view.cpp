/*
 * Builds the panel's cell grid from the view model's plan. The cells, plus the add cell when it
 * shows, become slots with stable ids, and each page is laid out by a custom page layout. The
 * container is chosen by the plan's overflow kind: a plain block, a vertical scroll, a horizontal
 * scroll built from page-sized blocks, or a paging scroll view. PanelScrollTracking reports scroll
 * offsets back to the model and applies its scroll requests and focus-following scrolls.
 * PanelPagesView keeps the model's current page and the paging scroll position in step in both
 * directions.
 */
#include "panel/panel_grid_view.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

#include "panel/add_cell_view.h"
#include "panel/panel_view_model.h"
#include "panel/views/panel_page_layout.h"
#include "ui/containers.h"

namespace ombrix {

namespace {

using FocusChange = std::function<void(const std::optional<int64_t>&, const std::optional<int64_t>&)>;
using PageChange = std::function<void(const int64_t&, const int64_t&)>;
using ScrolledPageChange =
    std::function<void(const std::optional<ui::ViewId>&, const std::optional<ui::ViewId>&)>;
using RequestChange = std::function<void(const std::optional<PanelViewModel::ScrollRequest>&,
                                         const std::optional<PanelViewModel::ScrollRequest>&)>;

// The page a pager's scroll position names.
std::optional<int64_t> pageOf(const std::optional<ui::ViewId>& id, int64_t pageCount) {
    // A pager with no scroll position names no page.
    if (!id) {
        return std::nullopt;
    }
    // Page ids are built from their integer index, as PanelPagesView does. An id outside 0 ..<
    // pageCount gives none, so no page is shown for it; for example, id 2 after the pages drop
    // from 3 to 2.
    for (int64_t page = 0; page < pageCount; ++page) {
        if (*id == ui::ViewId(page)) {
            return page;
        }
    }
    return std::nullopt;
}

}  // namespace

ui::ViewId PanelGridSlot::cellID(const MenuBarItemKey& key) {
    // The "item:" prefix keeps every cell id from equalling the add cell's id "add". Owner and
    // discriminator together identify the cell.
    return ui::ViewId("item:" + key.ownerID + "/" + key.discriminator);
}

ui::ViewId PanelGridSlot::addID() {
    return ui::ViewId("add");
}

ui::ViewId PanelGridSlot::id() const {
    // A cell slot takes its id from its cell's key, read through peek. Any other slot is the add
    // cell.
    if (const auto* cell = std::get_if<Cell>(&value)) {
        return cellID(cell->cell.peek().id);
    }
    return addID();
}

// Cells come first in index order and the add slot comes last, so the add slot's index equals the
// cell count. idForFocus and slotView rely on this.
std::vector<PanelGridSlot> PanelGridSlot::slots(const PanelViewModel& model) {
    // Only the list of cells: each cell's view observes its own cell.
    const std::vector<ObservedPanelCell>& cells = model.observedCells();
    std::vector<PanelGridSlot> slots;
    // One extra place is reserved for the add slot, whether or not it shows.
    slots.reserve(cells.size() + 1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        slots.push_back(PanelGridSlot{Cell{static_cast<int64_t>(i), cells[i]}});
    }
    if (model.showsAddCell()) {
        slots.push_back(PanelGridSlot{Add{}});
    }
    return slots;
}

std::optional<ui::ViewId> PanelGridSlot::idForFocus(const PanelViewModel& model,
                                                    std::optional<int64_t> focus) {
    // With no focus or a negative one, no view is focused.
    if (!focus || *focus < 0) {
        return std::nullopt;
    }
    const auto count = static_cast<int64_t>(model.cells().size());
    if (*focus < count) {
        return cellID(model.cells()[static_cast<std::size_t>(*focus)].id);
    }
    // The index just past the cells is the add cell only while it shows. For example, with 3 cells
    // and the add cell, focus 3 gives "add" and focus 4 gives none.
    if (*focus == count && model.showsAddCell()) {
        return addID();
    }
    return std::nullopt;
}

ui::View PanelScrollTracking::body() const {
    // Without a model the content is returned untracked, so nothing reports offsets or follows
    // requests.
    if (!model) {
        return content;
    }
    // Closures hold the model weakly and drop their event once it is gone.
    const std::weak_ptr<PanelViewModel> weak = model;
    const ui::State<ui::ScrollPosition> scroll = position;
    const bool reduceMotion = ui::environment().accessibilityReduceMotion;
    ui::View tracked =
        content.scrollPosition(scroll.binding())
            .onAppear([weak] {
                if (auto held = weak.lock()) {
                    // On appear, the model's offset is set to the origin and its page is derived
                    // from that offset.
                    held->setScrollOffset(Point{0, 0});
                    held->syncPageToScrollOffset();
                }
            })
            .onScrollOffsetChange([weak](Point, Point offset) {
                if (auto held = weak.lock()) {
                    // Each offset change is stored before the page is derived, so the model's
                    // current page follows the user's scrolling.
                    held->setScrollOffset(offset);
                    held->syncPageToScrollOffset();
                }
            })
            .onChange(model->scrollRequest(),
                      RequestChange([scroll, reduceMotion](
                                        const std::optional<PanelViewModel::ScrollRequest>&,
                                        const std::optional<PanelViewModel::ScrollRequest>& request) {
                          // A cleared request leaves the scroll position where it is.
                          if (!request) {
                              return;
                          }
                          std::optional<ui::Animation> animation;
                          // The scroll animates only when the request asks for it and Reduce
                          // Motion is off; otherwise it jumps.
                          if (request->animated && !reduceMotion) {
                              animation = ui::Animation::easeOut(kRequestDuration);
                          }
                          ui::withAnimation(animation, [&] {
                              scroll.modify([&](ui::ScrollPosition& p) { p.scrollTo(request->offset); });
                          });
                      }));
    // Without followFocus, focus changes never move the scroll position.
    if (!followFocus) {
        return tracked;
    }
    const FollowFocus follow = followFocus;
    return tracked.onChange(model->focusedIndex(),
                            FocusChange([weak, scroll, follow](const std::optional<int64_t>&,
                                                               const std::optional<int64_t>& focus) {
                                auto held = weak.lock();
                                if (!held) {
                                    return;
                                }
                                // The follower decides the target. None means no scroll. A target
                                // is either a view id or a point, and it is applied through visit.
                                std::optional<FocusScroll> target = follow(*held, focus);
                                if (!target) {
                                    return;
                                }
                                ui::withAnimation(target->animation, [&] {
                                    scroll.modify([&](ui::ScrollPosition& p) {
                                        std::visit([&](const auto& to) { p.scrollTo(to); }, target->target);
                                    });
                                });
                            }));
}

ui::View PanelPagesView::body() const {
    if (!model) {
        return ui::View();
    }
    const bool vertical = axis == PanelAxis::vertical;
    const int64_t current = model->currentPage();
    std::vector<std::pair<ui::ViewId, ui::View>> pages;
    // Each page's id is its index. Only the current page takes hits and is exposed to
    // accessibility, so pages beside it in the pager cannot be tapped or read.
    for (int64_t i = 0; i < plan.pageCount; ++i) {
        pages.emplace_back(ui::ViewId(i),
                           page(i).accessibilityHidden(i != current).allowsHitTesting(i == current));
    }
    ui::View stack = vertical
                         ? ui::vstack(ui::HorizontalAlignment::center, 0.0, {ui::forEach(std::move(pages))})
                         : ui::hstack(ui::VerticalAlignment::center, 0.0, {ui::forEach(std::move(pages))});

    const std::weak_ptr<PanelViewModel> weak = model;
    const ui::State<std::optional<ui::ViewId>> scrolled = scrolledPage;
    const bool reduceMotion = ui::environment().accessibilityReduceMotion;
    const int64_t pageCount = plan.pageCount;
    // Paging behaviour snaps to whole pages, and the position binding holds the id of the page
    // shown.
    return ui::scrollView(vertical ? ui::Axes::vertical : ui::Axes::horizontal, stack)
        .scrollIndicators(ui::ScrollIndicatorVisibility::never)
        .scrollTargetBehavior(ui::ScrollTargetBehavior::paging)
        .scrollPosition(scrolled.binding())
        .onAppear([weak, scrolled] {
            if (auto held = weak.lock()) {
                // On appear, the pager starts at the model's current page.
                scrolled.set(ui::ViewId(held->currentPage()));
            }
        })
        .onChange(current, PageChange([weak, scrolled, reduceMotion](const int64_t&, const int64_t& page) {
                      auto held = weak.lock();
                      // The current-page handler skips a page the pager already shows.
                      // Scrolled-page changes update the model through showPage, so this check
                      // keeps a user's swipe from being replayed back onto the pager.
                      if (!held || scrolled.get() == ui::ViewId(page)) {
                          return;
                      }
                      std::optional<ui::Animation> animation;
                      // A page turn springs only when the model animates page turns and Reduce
                      // Motion is off.
                      if (held->animatesPageTurn() && !reduceMotion) {
                          animation = ui::Animation::spring(kTurnResponse, kTurnDamping);
                      }
                      ui::withAnimation(animation, [&] { scrolled.set(ui::ViewId(page)); });
                  }))
        .onChange(scrolled.get(), ScrolledPageChange([weak, pageCount](const std::optional<ui::ViewId>&,
                                                                       const std::optional<ui::ViewId>& id) {
                      auto held = weak.lock();
                      const std::optional<int64_t> page = pageOf(id, pageCount);
                      // A settled swipe shows its page in the model without animation. Equal pages
                      // are skipped.
                      if (held && page && *page != held->currentPage()) {
                          held->showPage(*page, false);
                      }
                  }));
}

ui::ScrollIndicatorVisibility PanelGridView::indicators(const PanelViewModel& model) {
    // Legacy scrollers hide the indicators; otherwise the system decides.
    return model.usesLegacyScrollers() ? ui::ScrollIndicatorVisibility::never
                                       : ui::ScrollIndicatorVisibility::automatic;
}

std::optional<PanelScrollTracking::FocusScroll> PanelGridView::focusScroll(const PanelViewModel& model,
                                                                           std::optional<int64_t> focus,
                                                                           bool reduceMotion) {
    const PanelGridPlan& plan = model.plan();
    switch (plan.overflow.kind) {
        case PanelGridPlan::Overflow::Kind::scrollVertical:
            // A vertical scroll brings the focused slot's view into sight by id, passing no
            // animation of its own.
            if (std::optional<ui::ViewId> id = PanelGridSlot::idForFocus(model, focus)) {
                return PanelScrollTracking::FocusScroll{*id, std::nullopt};
            }
            return std::nullopt;
        case PanelGridPlan::Overflow::Kind::scrollHorizontal: {
            // Slots include the add cell when it shows, so focus on it also scrolls.
            const auto slots = static_cast<int64_t>(model.cells().size()) + (model.showsAddCell() ? 1 : 0);
            if (!focus || *focus < 0 || *focus >= slots) {
                return std::nullopt;
            }
            // Every screen has one page's width, so the target x is that width times the focused
            // slot's page. For example, page 2 lies at twice the span of the columns.
            const double pageWidth = plan.span(plan.shape.columns, plan.grid.cell);
            const double x = pageWidth * static_cast<double>(plan.page(*focus));
            // When the offset is already within tolerance of that page, no scroll happens. Focus
            // moves inside the shown screen then leave the position alone.
            if (std::abs(model.scrollOffset().x - x) <= kPageTolerance) {
                return std::nullopt;
            }
            std::optional<ui::Animation> animation;
            if (!reduceMotion) {
                animation = ui::Animation::spring(kFocusScrollResponse, kDamping);
            }
            return PanelScrollTracking::FocusScroll{Point{x, 0}, animation};
        }
        default:
            // Flat and paged plans get no scroll target from the focus.
            return std::nullopt;
    }
}

ui::View PanelGridView::slotView(const PanelGridSlot& slot) const {
    // The add cell is square with the grid's cell side.
    const double side = model->plan().grid.cell;
    if (const auto* cell = std::get_if<PanelGridSlot::Cell>(&slot.value)) {
        // Cell views come from makeCell with the observed cell and its index. Without makeCell, an
        // empty view stands in.
        return makeCell ? makeCell(cell->cell, cell->index) : ui::View();
    }
    // The add cell's index is the cell count, so it is highlighted when the focus sits just past
    // the last cell.
    const int64_t index = model->cellCount();
    return ui::View(AddCellView{.model = model, .side = side, .isFocused = model->focusedIndex() == index})
        .frame(side, side);
}

ui::View PanelGridView::block(std::vector<ui::View> slots) const {
    const PanelLayout& grid = model->plan().grid;
    // The page layout places the children in rows of the plan's column count, using the grid's
    // cell, spacing and padding.
    return ui::customLayout(
        std::make_shared<PanelPageLayout>(model->plan().shape.columns, grid.cell, grid.spacing, grid.padding),
        std::move(slots));
}

ui::View PanelGridView::pageView(const std::vector<PanelGridSlot>& slots, int64_t page) const {
    const PanelGridPlan& plan = model->plan();
    const PanelGridPlan::IndexRange range = plan.indices(page);
    std::vector<std::pair<ui::ViewId, ui::View>> views;
    // The page's range is clamped to the slots that exist, so subscripting stays inside the
    // vector.
    for (int64_t i = std::max<int64_t>(range.lower, 0); i < std::min<int64_t>(range.upper, std::ssize(slots));
         ++i) {
        const PanelGridSlot& slot = slots[static_cast<std::size_t>(i)];
        views.emplace_back(slot.id(), slotView(slot));
    }
    std::vector<ui::View> children;
    children.push_back(ui::forEach(std::move(views)));
    // Each page is framed to a full page's columns and rows, aligned top left. A partly filled
    // last page therefore keeps the same size, and each horizontal screen starts at a multiple of
    // the page width, as focusScroll assumes.
    return block(std::move(children))
        .frame(plan.span(plan.shape.columns, plan.grid.cell), plan.span(plan.shape.rows, plan.grid.cell),
               ui::Alignment::topLeading());
}

ui::View PanelGridView::body() const {
    if (!model) {
        return ui::View();
    }
    const PanelGridPlan& plan = model->plan();
    // Slots are rebuilt from the model on each evaluation of the body.
    const std::vector<PanelGridSlot> slots = PanelGridSlot::slots(*model);
    const bool reduceMotion = ui::environment().accessibilityReduceMotion;
    // All slots go into one block. It serves the none and vertical-scroll cases, which have no
    // pages.
    const auto all = [&] {
        std::vector<std::pair<ui::ViewId, ui::View>> views;
        for (const PanelGridSlot& slot : slots) {
            views.emplace_back(slot.id(), slotView(slot));
        }
        std::vector<ui::View> children;
        children.push_back(ui::forEach(std::move(views)));
        return block(std::move(children));
    };
    // The follower captures Reduce Motion as read during this evaluation of the body.
    const PanelScrollTracking::FollowFocus follow = [reduceMotion](const PanelViewModel& held,
                                                                   std::optional<int64_t> focus) {
        return focusScroll(held, focus, reduceMotion);
    };

    ui::View content;
    switch (plan.overflow.kind) {
        case PanelGridPlan::Overflow::Kind::none:
            content = all();
            break;
        case PanelGridPlan::Overflow::Kind::scrollVertical:
            content = PanelScrollTracking{
                .model = model,
                .content = ui::scrollView(ui::Axes::vertical, all()).scrollIndicators(indicators(*model)),
                .followFocus = follow};
            break;
        case PanelGridPlan::Overflow::Kind::scrollHorizontal: {
            std::vector<std::pair<ui::ViewId, ui::View>> pages;
            // A horizontal scroll lays one page-sized block per page side by side, each with its
            // page index as id.
            for (int64_t page = 0; page < plan.pageCount; ++page) {
                pages.emplace_back(ui::ViewId(page), pageView(slots, page));
            }
            content = PanelScrollTracking{
                .model = model,
                .content = ui::scrollView(ui::Axes::horizontal, ui::hstack(ui::VerticalAlignment::center, 0.0,
                                                                           {ui::forEach(std::move(pages))}))
                               .scrollIndicators(indicators(*model)),
                .followFocus = follow};
            break;
        }
        case PanelGridPlan::Overflow::Kind::pages: {
            // The page closure captures copies of this view and of the slots, because the pager
            // builds pages after this body returns.
            const PanelGridView grid = *this;
            content =
                PanelPagesView{.model = model,
                               .plan = plan,
                               .axis = plan.overflow.axis,
                               .page = [grid, slots](int64_t page) { return grid.pageView(slots, page); }};
            break;
        }
    }

    // Only cell ids feed the animation value; the add cell is left out. Changes to this order
    // animate with the drag spring while a reorder drag runs, and without animation otherwise.
    std::vector<std::string> ids;
    ids.reserve(slots.size());
    for (const PanelGridSlot& slot : slots) {
        if (const auto* cell = std::get_if<PanelGridSlot::Cell>(&slot.value)) {
            ids.push_back(cell->cell.peek().id.ownerID + "/" + cell->cell.peek().id.discriminator);
        }
    }
    std::optional<ui::Animation> reorder;
    if (model->reorder().drag() && !reduceMotion) {
        reorder = ui::Animation::spring(kDragResponse, kDamping);
    }
    return ui::group({content}).animation(reorder, ids);
}

}  // namespace ombrix
