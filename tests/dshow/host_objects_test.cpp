/*
 * Checks the objects that the host lends to a codec: the allocator with its samples, and the pins.
 * The allocator can place one sample in memory of the caller's, the picture, so that a codec
 * writes straight into it; the tests follow that sample through being taken, resized, returned and
 * kept too long. Several of them fill a sample to its reported size, which would write out of
 * bounds if the memory behind it were smaller. The pin tests watch who owns what is handed out.
 */
#include <gmock/gmock.h>

#include "pipeline/dshow/output_pin.h"
#include "pipeline/dshow/source_filter.h"

namespace ombrix::dshow {
namespace {

Ptr<DS_MemAllocator> committed(LONG buffers, LONG bytes) {
    const auto allocator = make<DS_MemAllocator>();
    ALLOCATOR_PROPERTIES request{buffers, bytes, 1, 0}, actual{};
    EXPECT_EQ(allocator->SetProperties(&request, &actual), S_OK);
    EXPECT_EQ(allocator->Commit(), S_OK);
    return allocator;
}

std::uint8_t* pointerOf(IMediaSample& sample) {
    std::uint8_t* pointer = nullptr;
    sample.GetPointer(&pointer);
    return pointer;
}

TEST(HostAllocator, PropertiesChangeOnlyWhileThereAreNoSamples) {
    const auto allocator = committed(1, 2);
    // Two bytes were asked for, yet the sample has 10240, while the 1000 of a later test stay
    // 1000.
    EXPECT_EQ(allocator->takeSample()->GetSize(), 10240);
    ALLOCATOR_PROPERTIES request{2, 100, 1, 0}, empty{1, 0, 1, 0}, actual{};
    EXPECT_EQ(allocator->SetProperties(&request, &actual), E_FAIL);
    EXPECT_EQ(allocator->Commit(), E_INVALIDARG);

    allocator->Decommit();
    EXPECT_FALSE(allocator->takeSample());
    EXPECT_EQ(allocator->SetProperties(&empty, &actual), E_FAIL);
    EXPECT_EQ(allocator->SetProperties(&request, &actual), S_OK);
}

TEST(HostAllocator, OnlyTheNextSampleLiesOutsideAndOnlyUntilItComesBack) {
    const auto allocator = committed(2, 16);
    std::uint8_t picture[5000];
    allocator->setPointer(picture);
    auto first = allocator->takeSample();
    const auto second = allocator->takeSample();
    EXPECT_NE(pointerOf(*second), picture);
    IMediaSample* third = nullptr;
    EXPECT_EQ(allocator->GetBuffer(&third, nullptr, nullptr, 0), E_FAIL);

    first->SetActualDataLength(sizeof picture);
    EXPECT_EQ(pointerOf(*first), picture);
    // Giving the sample back ends its stay in the picture. Taken again it lies in memory of its
    // own, which has to hold the 5000 bytes claimed meanwhile, not just the 16 of the request.
    first.reset();
    first = allocator->takeSample();
    ASSERT_NE(pointerOf(*first), picture);
    ASSERT_EQ(first->GetSize(), 5000);
    std::fill_n(pointerOf(*first), first->GetSize(), 1);
}

TEST(HostAllocator, ASampleClaimsNoMoreThanTheMemoryItLiesIn) {
    const auto allocator = committed(1, 1000);
    std::uint8_t small[999], large[2000];
    // 999 bytes cannot hold a sample of 1000, so the array is passed over.
    allocator->setPointer(small);
    auto sample = allocator->takeSample();
    EXPECT_NE(pointerOf(*sample), small);
    EXPECT_EQ(sample->GetSize(), 1000);
    std::fill_n(pointerOf(*sample), sample->GetSize(), 1);
    sample.reset();

    allocator->setPointer(large);
    sample = allocator->takeSample();
    ASSERT_EQ(pointerOf(*sample), large);
    EXPECT_EQ(sample->GetSize(), 1000);
    // The claim of 5000 is cut to the 2000 bytes of the array.
    sample->SetActualDataLength(5000);
    EXPECT_EQ(sample->GetSize(), 2000);
    std::fill_n(pointerOf(*sample), sample->GetSize(), 1);
}

TEST(HostAllocator, ASampleThatTheCodecKeepsLosesThePictureAndOutlivesTheAllocator) {
    auto allocator = committed(1, 16);
    std::uint8_t picture[16];
    allocator->setPointer(picture);
    const auto kept = allocator->takeSample();
    allocator->resetPointer();
    EXPECT_NE(pointerOf(*kept), picture);
    allocator.reset();
    std::fill_n(pointerOf(*kept), kept->GetSize(), 1);
}

TEST(HostPins, HandOutReferencesAndCopiesThatAreTheCallers) {
    std::uint8_t format[] = {1, 2, 3};
    const auto attachment = make<DS_PeerFilter>();
    const AM_MEDIA_TYPE type{.pUnk = attachment.get(), .cbFormat = 3, .pbFormat = format};
    {
        const auto pin = make<DS_OutputPin>(type, nullptr);
        pin->ReceiveConnection(attachment->getPin().get(), nullptr);
        Ptr<IPin> connected;
        pin->ConnectedTo(connected.put());
        EXPECT_EQ(connected.get(), attachment->getPin().get());

        Ptr<IEnumMediaTypes> types;
        pin->EnumMediaTypes(types.put());
        // The enumerator was made before this and still has the old format to give.
        pin->setFormat({});
        AM_MEDIA_TYPE* copies[2] = {};
        ULONG fetched = 0;
        EXPECT_EQ(types->Next(2, copies, nullptr), E_INVALIDARG);
        EXPECT_EQ(types->Next(2, copies, &fetched), S_FALSE);
        ASSERT_EQ(fetched, 1U);
        format[0] = 9;
        EXPECT_THAT(std::vector(copies[0]->pbFormat, copies[0]->pbFormat + copies[0]->cbFormat),
                    testing::ElementsAre(1, 2, 3));
        // The format block goes first, since the pointer to it lies in the structure that the next
        // line frees.
        DS_FreeMediaType(copies[0]);
        CoTaskMemFree(copies[0]);
    }
    // AddRef makes this 2 if the pin, the enumerator and the copy have dropped their references,
    // and Release then returns 1.
    attachment->AddRef();
    EXPECT_EQ(attachment->Release(), 1U);
}

TEST(HostPins, SeveralSamplesAreReceivedUntilOneIsRefused) {
    int calls = 0;
    // Two calls succeed and the third fails, so two samples count as processed.
    const auto pin = make<DS_OutputPin>(AM_MEDIA_TYPE{},
                                        [&](IMediaSample&) { return ++calls < 3 ? S_OK : E_FAIL; });
    Ptr<IMemInputPin> input;
    ASSERT_EQ(input.query(*pin, IID_IMemInputPin), S_OK);
    const auto sample = committed(1, 16)->takeSample();
    IMediaSample* samples[] = {sample.get(), sample.get(), sample.get(), sample.get()};
    LONG processed = 0;
    EXPECT_EQ(input->ReceiveMultiple(samples, 4, &processed), E_FAIL);
    EXPECT_EQ(processed, 2);
}

}  // namespace
}  // namespace ombrix::dshow
