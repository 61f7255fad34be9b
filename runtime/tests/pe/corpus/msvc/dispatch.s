# Sequences the game's compiler emits that C compiled here does not give:
# switches through a table of case numbers one byte each and a table of
# addresses, the frame prologue that links a scope table and the runtime's
# handler through fs:[0] with pushes, and calls to the system with their
# arguments pushed, through an import word or a register loaded from one.
	.intel_syntax noprefix

	.section .rdata,"dr"
	.p2align 2
.Lorder_cases:
	.long	.Lorder_walk, .Lorder_hold, .Lorder_fight, .Lorder_build, .Lorder_none
.Lorder_numbers:
	.byte	0, 0, 0, 1, 4, 2, 2, 4, 3, 4, 4, 1, 0, 4, 2, 3
	.byte	4, 4, 1, 1, 0, 3, 3, 2, 4, 4, 4, 0, 1, 2, 3, 4
	.p2align 2
.Lkey_cases:
	.long	.Lkey_left, .Lkey_right, .Lkey_up, .Lkey_down, .Lkey_other, .Lkey_fire
.Lkey_numbers:
	.byte	0, 4, 1, 4, 4, 2, 4, 3, 5, 5, 4, 0
	.p2align 2
.Lscope_table:
	.long	-1, .Lguarded_filter, .Lguarded_handler
.Lcaption:
	.asciz	"dispatch: .Lcaption"
.Lmessage:
	.asciz	"dispatch: a .Lmessage for the box"

	.text
# int __cdecl order_moves(int order, int moves): a switch over 32 orders
# with five bodies.
	.globl	_order_moves
	.p2align 4, 0xcc
_order_moves:
	mov	eax, dword ptr [esp + 4]
	mov	ecx, dword ptr [esp + 8]
	dec	eax
	cmp	eax, 31
	ja	.Lorder_none
	xor	edx, edx
	mov	dl, byte ptr [eax + .Lorder_numbers]
	jmp	dword ptr [edx*4 + .Lorder_cases]
.Lorder_walk:
	lea	eax, [ecx + ecx*2]
	ret
.Lorder_hold:
	xor	eax, eax
	ret
.Lorder_fight:
	mov	eax, ecx
	shl	eax, 4
	sub	eax, ecx
	ret
.Lorder_build:
	lea	eax, [ecx + 0x11]
	ret
.Lorder_none:
	or	eax, -1
	ret

# int __stdcall key_action(int key): the case number loaded with movzx.
	.globl	_key_action@4
	.p2align 4, 0xcc
_key_action@4:
	push	ebp
	mov	ebp, esp
	push	esi
	mov	esi, dword ptr [ebp + 8]
	lea	eax, [esi - 0x25]
	cmp	eax, 11
	ja	.Lkey_other
	movzx	eax, byte ptr [eax + .Lkey_numbers]
	jmp	dword ptr [eax*4 + .Lkey_cases]
.Lkey_left:
	mov	eax, 0x101
	jmp	.Lkey_done
.Lkey_right:
	mov	eax, 0x102
	jmp	.Lkey_done
.Lkey_up:
	mov	eax, 0x203
	jmp	.Lkey_done
.Lkey_down:
	mov	eax, 0x204
	jmp	.Lkey_done
.Lkey_fire:
	push	0x30
	push	offset .Lcaption
	push	offset .Lmessage
	push	0
	call	dword ptr [__imp__MessageBoxA@16]
	jmp	.Lkey_done
.Lkey_other:
	xor	eax, eax
.Lkey_done:
	pop	esi
	pop	ebp
	ret	4

# int __cdecl guarded_total(const int* words, int count): the frame of a
# routine with one guarded block, linked to the runtime's handler.
	.globl	_guarded_total
	.p2align 4, 0xcc
_guarded_total:
	push	ebp
	mov	ebp, esp
	push	-1
	push	offset .Lscope_table
	push	offset __except_handler3
	mov	eax, dword ptr fs:[0]
	push	eax
	mov	dword ptr fs:[0], esp
	sub	esp, 12
	push	ebx
	push	esi
	push	edi
	mov	dword ptr [ebp - 0x18], esp
	and	dword ptr [ebp - 4], 0
	xor	eax, eax
	mov	esi, dword ptr [ebp + 8]
	mov	ecx, dword ptr [ebp + 12]
	jecxz	.Lguarded_end
.Lguarded_loop:
	add	eax, dword ptr [esi]
	add	esi, 4
	loop	.Lguarded_loop
.Lguarded_end:
	mov	dword ptr [ebp - 0x1c], eax
	or	dword ptr [ebp - 4], -1
	jmp	.Lguarded_leave
.Lguarded_filter:
	mov	eax, dword ptr [ebp - 0x14]
	mov	eax, dword ptr [eax]
	mov	eax, dword ptr [eax]
	xor	ecx, ecx
	cmp	eax, 0xC0000005
	sete	cl
	mov	eax, ecx
	ret
.Lguarded_handler:
	mov	esp, dword ptr [ebp - 0x18]
	mov	dword ptr [ebp - 0x1c], -1
	or	dword ptr [ebp - 4], -1
.Lguarded_leave:
	mov	eax, dword ptr [ebp - 0x1c]
	mov	ecx, dword ptr [ebp - 0x10]
	mov	dword ptr fs:[0], ecx
	pop	edi
	pop	esi
	pop	ebx
	mov	esp, ebp
	pop	ebp
	ret

# void __cdecl show_lines(const char* const* lines, int count): one import
# word loaded into a register and called through it in a loop.
	.globl	_show_lines
	.p2align 4, 0xcc
_show_lines:
	push	esi
	push	edi
	push	ebx
	mov	edi, dword ptr [esp + 16]
	mov	ebx, dword ptr [esp + 20]
	mov	esi, dword ptr [__imp__OutputDebugStringA@4]
	test	ebx, ebx
	jle	.Lshow_done
.Lshow_next:
	push	dword ptr [edi]
	call	esi
	add	edi, 4
	dec	ebx
	jnz	.Lshow_next
.Lshow_done:
	push	offset .Lcaption
	call	esi
	pop	ebx
	pop	edi
	pop	esi
	ret

# int __cdecl count_ticks(void): calls through import words, one of them
# reached through the linker's jump stub.
	.globl	_count_ticks
	.p2align 4, 0xcc
_count_ticks:
	push	esi
	call	dword ptr [__imp__GetTickCount@0]
	mov	esi, eax
	push	offset .Lcaption
	call	_lstrlenA@4
	add	eax, esi
	pop	esi
	ret
